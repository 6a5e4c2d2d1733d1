// Configuration files: the number syntax, the value rules per kind of field, the documents the
// reader takes or refuses, the writer's form, and the defaults file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamWriter>
#include <cerrno>
#include <optional>

#include "config/ConfigFile.h"
#include "config/ConfigValues.h"
#include "config/ParamTable.h"
#include "storage/FileErrorText.h"
#include "support/FileSizeLimit.h"
#include "support/Forked.h"
#include "support/TempDir.h"

namespace {

// Runs the default-setting routine on a fresh record. Tests compare a loaded record with this one
// to show that a load began from, or ended at, the built-in defaults.
kvx::TConfigData Defaults() {
    kvx::TConfigData c;
    kvx::SetDefaultConfig(c);
    return c;
}

// A record with a mark in every byte, to tell "unchanged" from "defaults".
kvx::TConfigData Marked() {
    // Both marks differ from the defaults: after a load radio_mute_delay reads 0 and
    // ecall_gsm_flags reads 0, as the document cases expect. So 1234 and 0x5A still in place show
    // that a refused load left the record alone, and 0 in ecall_gsm_flags after a success shows
    // that the reader reset it first.
    kvx::TConfigData c = Defaults();
    c.radio_mute_delay = 1234;
    c.ecall_gsm_flags = 0x5A;
    return c;
}

// Wraps parameter lines in the ParamList root with no XML declaration; the document cases show
// that this bare form is accepted.
QByteArray Doc(const QByteArray& params) {
    return "<ParamList>\n" + params + "</ParamList>\n";
}

// Pastes the name and value in without escaping, so callers pass only text that needs none. Values
// holding &, < or quotes are built with QXmlStreamWriter instead, as in the Texts cases.
QByteArray Param(const QByteArray& name, const QByteArray& value) {
    return "  <param name=\"" + name + "\" value=\"" + value + "\"/>\n";
}

// FindParam also resolves lower-case names and second names, which the value cases rely on. A null
// row is reported as a failure that carries the name.
const kvx::TParamRow& Row(const char* name) {
    const kvx::TParamRow* row = kvx::FindParam(QString::fromLatin1(name));
    EXPECT_NE(row, nullptr) << name;
    return *row;
}

// Reads a numeric field through its table row, so cases name parameters as files do rather than
// naming struct members.
qint64 Number(const kvx::TConfigData& c, const char* name) {
    return kvx::NumberOf(Row(name), c);
}

// Turns the field's stored characters back into a QString, so text cases compare what a load kept
// after cutting.
QString Text(const kvx::TConfigData& c, const char* name) {
    return kvx::CharArrayToStr(kvx::TextOf(Row(name), c));
}

// Each text goes through both the unsigned and the signed parser, and nullopt means refused. The
// cases fix the syntax: leading spaces but no tab or trailing space, and an optional sign, with
// minus only in the signed form ("-0" passes both). Decimals may have leading zeros, and hex
// follows $, x, X or 0x. The ranges are 32-bit, so 4294967295 fits only unsigned and -2147483648
// only signed.
TEST(ConfigFileNumbers, Syntax) {
    struct Case {
        const char* text;
        std::optional<quint32> unsignedValue;
        std::optional<qint32> signedValue;
    };
    const Case cases[] = {
        {"12", 12, 12},
        {"  12", 12, 12},
        {"+12", 12, 12},
        {"0", 0, 0},
        {"-0", 0, 0},
        {"007", 7, 7},
        {"$10", 16, 16},
        {"x10", 16, 16},
        {"X1f", 31, 31},
        {"0x10", 16, 16},
        {"0XaB", 171, 171},
        {"-$10", std::nullopt, -16},
        {"4294967295", 4294967295u, std::nullopt},
        {"$FFFFFFFF", 4294967295u, std::nullopt},
        {"4294967296", std::nullopt, std::nullopt},
        {"$100000000", std::nullopt, std::nullopt},
        {"99999999999999999999999", std::nullopt, std::nullopt},
        {"2147483647", 2147483647u, 2147483647},
        {"-2147483648", std::nullopt, -2147483647 - 1},
        {"-2147483649", std::nullopt, std::nullopt},
        {"-1", std::nullopt, -1},
        {"12 ", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"\t12", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"  ", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"$", std::nullopt, std::nullopt},
        {"0x", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt},
        {"12.0", std::nullopt, std::nullopt},
        {"0b101", std::nullopt, std::nullopt},
        {"١٢", std::nullopt, std::nullopt},  // digits of another script
        {"$G", std::nullopt, std::nullopt},
    };
    // SCOPED_TRACE tags each failure with its text, since one loop covers all 35 cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Converted from UTF-8 so that the other-script digits arrive as real non-Latin
        // characters, which both parsers must refuse.
        EXPECT_EQ(kvx::ParseFileNumber(QString::fromUtf8(c.text)), c.unsignedValue);
        EXPECT_EQ(kvx::ParseFileSignedNumber(QString::fromUtf8(c.text)), c.signedValue);
    }
}

// Each case loads one parameter over Marked and reads it back by name. A number that does not
// convert leaves the default rather than the mark, because the reader starts from the defaults:
// "12 " gives 0, not 1234. Worked masks: 65555 is 0x10013, whose low 16 bits are 0x13 = 19; 257 is
// 0x101, whose low 8 bits are 1; $80000021 with bit 31 cleared is 0x21. Flags read any nonzero
// value as 1, and GNSS rate keeps 5 but turns 3 and 65538 into 1.
TEST(ConfigFileValues, EachKindByItsRule) {
    struct Case {
        const char* name;
        QByteArray value;
        qint64 expected;
    };
    const Case cases[] = {
        {"EGTS_ASI15_TRESHOLD", "65536", 65535},  // range 0..65535, whole number clamped
        {"EGTS_RADIO_MUTE_DELAY", "5000", 2000},
        {"EGTS_RADIO_MUTE_DELAY", "0x10", 16},
        {"EGTS_RADIO_MUTE_DELAY", "$10", 16},
        {"EGTS_RADIO_MUTE_DELAY", " 12", 12},
        {"EGTS_RADIO_MUTE_DELAY", "12 ", 0},  // does not convert: the default stays
        {"EGTS_RADIO_MUTE_DELAY", "-1", 0},
        {"EGTS_RADIO_MUTE_DELAY", "", 0},
        {"EGTS_ECALL_ON", "2", 1},  // flags
        {"EGTS_ECALL_ON", "256", 1},
        {"EGTS_ECALL_ON", "0", 0},
        {"EGTS_GNSS_DATA_RATE", "3", 1},
        {"EGTS_GNSS_DATA_RATE", "5", 5},
        {"EGTS_GNSS_DATA_RATE", "65538", 1},
        {"EGTS_GNSS_SEARCH_MODE", "65555", 19},  // low 16 bits
        {"EGTS_GNSS_NMEA_SENTENCE", "257", 1},   // low 8 bits
        {"EGTS_GNSS_DATUM", "-1", 0},
        {"EGTS_GNSS_DATUM", "-2147483648", 0},
        {"EGTS_GNSS_DATUM", "7", 2},
        {"EGTS_SIM_PIN", "4294967295", 0},
        {"EGTS_SIM_PIN", "1999999999", 1999999999},
        {"TRACKER_SIM_PIN", "2000000000", 0},
        {"EGTS_VEHICLE_PROPULSION_STORAGE_TYPE", "$80000021", 0x21},
        {"RESET_ATTEMPTS", "300", 200},
        {"ACCL_CAL_X", "901", 900},
        {"ACCL_CAL_X", "-5", 0},                 // unsigned syntax: keeps its default
        {"TRACKER_ACCEL_TRESHOLD_1", "33", 33},  // the reader's second names
        {"tracker_accel_duration_1", "7", 7},
        {"egts_ecall_on", "1", 1},  // names in any letter case
    };
    // Each case starts from a fresh Marked record, so no value carries over from an earlier case.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value.toStdString());
        kvx::TConfigData config = Marked();
        // The error pointer is optional; these calls leave it out and only need the load to
        // succeed.
        ASSERT_TRUE(kvx::LoadConfigFromBytes(Doc(Param(c.name, c.value)), config));
        EXPECT_EQ(Number(config, c.name), c.expected);
    }
}

// Text values are cut to fit their field: a VIN keeps 17 characters and a server address 23. ß,
// code 0xDF, fits one byte and is kept whole. An empty value empties the field.
TEST(ConfigFileValues, Texts) {
    struct Case {
        const char* name;
        QString value;
        QString expected;
    };
    const Case cases[] = {
        {"EGTS_VEHICLE_VIN", "XTA21099012345678ABC", "XTA21099012345678"},
        {"EGTS_SERVER_ADDRESS", QString(30, u'a'), QString(23, u'a')},
        {"ECALL_NUMBER", QStringLiteral("11\u20AC2"), "11"},  // cut before a character above 255
        {"ECALL_NUMBER", QStringLiteral("Stra\u00DFe"), QStringLiteral("Stra\u00DFe")},
        {"ECALL_NUMBER", "", ""},
        {"ECALL_NUMBER", "a&b<c>\"d'", "a&b<c>\"d'"},
        {"EGTS_GPRS_APN_PASSWORD", "p w", "p w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvx::TConfigData config = Marked();
        QByteArray doc;
        // The document is built with QXmlStreamWriter so that &, <, > and quotes in the values are
        // escaped; the reader must hand them back unescaped.
        QXmlStreamWriter xml(&doc);
        xml.writeStartElement("ParamList");
        xml.writeEmptyElement("param");
        xml.writeAttribute("name", c.name);
        xml.writeAttribute("value", c.value);
        // This closes ParamList, the only open element, because the param was written as an empty
        // element.
        xml.writeEndElement();
        ASSERT_TRUE(kvx::LoadConfigFromBytes(doc, config));
        EXPECT_EQ(Text(config, c.name), c.expected);
    }
}

// Three pairs, each a later element on the same field. The second accel name overrides the first
// (6 over 5). "oops" does not convert, so the unit id keeps 10. An empty text is still a valid
// text and clears the earlier "1".
TEST(ConfigFileValues, ALaterElementWinsUnlessItsNumberDoesNotConvert) {
    kvx::TConfigData config = Marked();
    ASSERT_TRUE(kvx::LoadConfigFromBytes(
        Doc(Param("TRACKER_ACCEL_TRESHOLD", "5") + Param("TRACKER_ACCEL_TRESHOLD_1", "6") +
            Param("EGTS_UNIT_ID", "10") + Param("EGTS_UNIT_ID", "oops") +
            Param("ECALL_NUMBER", "1") + Param("ECALL_NUMBER", "")),
        config));
    EXPECT_EQ(config.tracker.accel_treshold_1, 6u);
    EXPECT_EQ(config.unit_id, 10u);
    EXPECT_EQ(Text(config, "ECALL_NUMBER"), QString());
}

// Serial number and IMEI are known names that files do not carry, so they are skipped like the
// unknown name. ECALL_NUMBER lets the document load. The record then equals Defaults, which also
// shows that both marks were replaced.
TEST(ConfigFileValues, ParametersFilesDoNotCarryArePassedOver) {
    kvx::TConfigData config = Marked();
    ASSERT_TRUE(kvx::LoadConfigFromBytes(
        Doc(Param("EGTS_UNIT_SERIAL_NUMBER", "99") + Param("EGTS_UNIT_IMEI", "123") +
            Param("NO_SUCH_PARAMETER", "1") + Param("ECALL_NUMBER", "112")),
        config));
    EXPECT_TRUE(config == Defaults());
}

// What the reader makes of whole documents: true with the record it gives, or false with the
// record left as it was and why.
TEST(ConfigFileDocuments, Outcomes) {
    using Why = kvx::TConfigLoadError;
    // None doubles as "not refused": a case with this kind must load.
    constexpr Why::TKind loads = Why::None;
    constexpr Why::TKind unknown = Why::NoKnownParameters;
    struct Case {
        const char* label;
        QByteArray bytes;
        // The kind expected in why.kind after the call; None for documents that load.
        Why::TKind refused;
        qint64 muteDelay;  // EGTS_RADIO_MUTE_DELAY afterwards; 1234 is the record untouched
    };
    // One known parameter setting the mute delay to 7, reused so that most cases differ only in
    // what surrounds it.
    const QByteArray one = Param("EGTS_RADIO_MUTE_DELAY", "7");
    // Blanks alone mean no parameters, while comments or foreign elements count as no known
    // parameters. A param needs lower-case element and attribute names, a value attribute, and a
    // place directly under the root. Nothing after the closing root tag is read, so trailing
    // garbage still loads. The UTF-16 case widens the Latin-1 text to two bytes per character
    // after an FF FE mark.
    const Case cases[] = {
        {"plain", Doc(one), loads, 7},
        {"declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Doc(one), loads, 7},
        {"byte-order mark", "\xEF\xBB\xBF" + Doc(one), loads, 7},
        {"BOM and declaration", "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + Doc(one), loads, 7},
        {"UTF-16 with BOM",
         QByteArray("\xFF\xFE") +
             QByteArray(reinterpret_cast<const char*>(QString::fromLatin1(Doc(one)).utf16()),
                        Doc(one).size() * 2),
         loads, 7},
        {"empty root", "<ParamList/>", Why::NoParameters, 1234},
        {"root with blanks only", "<ParamList>\n  \n</ParamList>", Why::NoParameters, 1234},
        // Nothing in it is a parameter this tool knows: loaded, it would be the built-in defaults.
        {"root with a comment only", "<ParamList><!-- nothing --></ParamList>", unknown, 1234},
        {"root with other elements", "<ParamList><foo/><bar>1</bar></ParamList>", unknown, 1234},
        {"unknown names only",
         Doc(Param("NO_SUCH_PARAMETER", "1") + Param("EGTS_UNIT_IMEI", "123") +
             Param("egts_radio_mute_delay_2", "7")),
         unknown, 1234},
        {"element Param", Doc(Param("x", "y").replace("param", "Param")), unknown, 1234},
        {"param without value", "<ParamList><param name=\"EGTS_RADIO_MUTE_DELAY\"/></ParamList>",
         unknown, 1234},
        {"attribute Name",
         "<ParamList><param Name=\"EGTS_RADIO_MUTE_DELAY\" value=\"7\"/></ParamList>", unknown,
         1234},
        {"nested parameter", "<ParamList><g>" + one + "</g></ParamList>", unknown, 1234},
        // One parameter it knows is enough, whatever else the file holds.
        {"one known among others",
         "<ParamList><!-- c --><foo/>" + Param("NO_SUCH_PARAMETER", "1") +
             Param("ECALL_NUMBER", "1") + "</ParamList>",
         loads, 0},
        {"a known one whose number does not convert", Doc(Param("EGTS_RADIO_MUTE_DELAY", "x")),
         loads, 0},
        {"param with content",
         "<ParamList><param name=\"EGTS_RADIO_MUTE_DELAY\" value=\"7\"><x/>t</param></ParamList>",
         loads, 7},
        {"root paramlist", "<paramlist>" + one + "</paramlist>", Why::OtherRoot, 1234},
        {"root Config", "<Config>" + one + "</Config>", Why::OtherRoot, 1234},
        {"truncated", Doc(one).left(Doc(one).size() - 6), Why::NotXml, 1234},
        {"cut inside an element", Doc(one + one).left(30), Why::NotXml, 1234},
        {"after the root is not read", Doc(one) + "<garbage", loads, 7},
        {"mismatched tags", "<ParamList>" + one + "</Params>", Why::NotXml, 1234},
        {"undefined entity", "<ParamList><param name=\"&foo;\" value=\"1\"/></ParamList>",
         Why::NotXml, 1234},
        {"empty", "", Why::NotXml, 1234},
        {"binary", QByteArray("\x00\x01\xFF\xFE\x7F<\x80", 7), Why::NotXml, 1234},
        {"text only", "just some text", Why::NotXml, 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        kvx::TConfigData config = Marked();
        // Seeded with a stale kind and text, so checking why.kind proves that every call
        // overwrites it, success included (kind None).
        Why why{Why::Unreadable, QStringLiteral("stale")};
        EXPECT_EQ(kvx::LoadConfigFromBytes(c.bytes, config, &why), c.refused == loads);
        EXPECT_EQ(why.kind, c.refused);
        EXPECT_EQ(config.radio_mute_delay, c.muteDelay);
        // A successful load resets ecall_gsm_flags from 0x5A to its default 0; a refusal leaves
        // both marks.
        if (c.refused == loads) {
            EXPECT_EQ(config.ecall_gsm_flags, 0) << "files start from the defaults";
        } else {
            EXPECT_EQ(config.ecall_gsm_flags, 0x5A);
        }
    }
}

// Builds ten nested entities. a is 10 characters, and each of b to j is ten references to the one
// before, so b expands to 100 characters, c to 1000, and &j; to 10^10. The reader may accept or
// refuse the document, but must return and leave ECALL_NUMBER at no more than 17 characters.
TEST(ConfigFileDocuments, EntityExpansionDoesNotBlowUp) {
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE ParamList [<!ENTITY a \"aaaaaaaaaa\">";
    for (char e = 'b'; e <= 'j'; ++e) {
        bomb += "<!ENTITY ";
        bomb += e;
        bomb += " \"";
        for (int i = 0; i < 10; ++i)
            bomb += QByteArray("&") + char(e - 1) + ";";
        bomb += "\">";
    }
    bomb += "]><ParamList><param name=\"ECALL_NUMBER\" value=\"&j;\"/></ParamList>";
    kvx::TConfigData config = Marked();
    kvx::LoadConfigFromBytes(bomb, config);  // either outcome, but promptly and within bounds
    EXPECT_LE(Text(config, "ECALL_NUMBER").size(), 17);
}

// Filler lines of unknown parameters are added only while two more would still fit under
// kMaxConfigFileBytes. That leaves room for the one known parameter and the closing tag inside the
// limit. The known parameter sits at the very end, so reading 9 shows that the whole file was
// read.
TEST(ConfigFileDocuments, AFileAsLargeAsAllowedIsReadOrRefusedWhole) {
    kvxtest::TempDir dir;
    QByteArray big = "<ParamList>\n";
    const QByteArray filler = Param("NO_SUCH_PARAMETER", QByteArray(200, 'x'));
    while (big.size() + 2 * filler.size() < kvx::kMaxConfigFileBytes)
        big += filler;
    big += Param("EGTS_RADIO_MUTE_DELAY", "9");
    kvx::TConfigData config = Marked();
    ASSERT_TRUE(kvx::LoadConfigFromFile(dir.write("big.kvxx", big + "</ParamList>\n"), config));
    EXPECT_EQ(config.radio_mute_delay, 9);
    config = Marked();
    // The same bytes without the closing tag are not XML, so the whole load is refused and the
    // mark 1234 survives.
    EXPECT_FALSE(kvx::LoadConfigFromFile(dir.write("cut.kvxx", big), config));
    EXPECT_EQ(config.radio_mute_delay, 1234);
}

// A missing file gives Unreadable with the text FileErrorText makes for ENOENT on read. A wrong
// root gives the root's name as detail. Broken XML gives NotXml with a position.
TEST(ConfigFileDocuments, ARefusalNamesWhatItFound) {
    kvxtest::TempDir dir;
    kvx::TConfigData config = Marked();
    kvx::TConfigLoadError why;
    EXPECT_FALSE(kvx::LoadConfigFromFile(dir.file("none.kvxx"), config, &why));
    EXPECT_EQ(why.kind, kvx::TConfigLoadError::Unreadable);
    EXPECT_EQ(why.detail, kvx::FileErrorText(ENOENT, kvx::FileAccess::Read));
    EXPECT_EQ(config.radio_mute_delay, 1234);

    EXPECT_FALSE(kvx::LoadConfigFromBytes("<Config/>", config, &why));
    EXPECT_EQ(why.detail, QStringLiteral("Config"));
    // Where the reader stopped: line 2, where the document ends too early.
    EXPECT_FALSE(kvx::LoadConfigFromBytes("<ParamList>\n<param", config, &why));
    EXPECT_EQ(why.kind, kvx::TConfigLoadError::NotXml);
    EXPECT_TRUE(why.detail.startsWith(QStringLiteral("2:"))) << why.detail.toStdString();
}

// The writer opens with the ParamList root and puts each parameter on its own line, indented two
// spaces, with no carriage returns, then ends with the closing tag. The 139 non-empty lines are
// the open tag, 137 parameters and the close tag, so indexes 1 to 137 are all parameter lines.
TEST(ConfigFileWriter, FormAndOrder) {
    const QByteArray bytes = kvx::ConfigFileBytes(Defaults());
    EXPECT_TRUE(
        bytes.startsWith("<ParamList>\n  <param name=\"EGTS_RADIO_MUTE_DELAY\" value=\"0\"/>\n"))
        << bytes.left(300).toStdString();
    EXPECT_TRUE(bytes.endsWith("\n</ParamList>\n"));
    EXPECT_FALSE(bytes.contains('\r'));
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 139);
    const QRegularExpression paramLine(
        QStringLiteral("^  <param name=\"([A-Z0-9_]+)\" value=\"[^\"]*\"/>$"));
    QStringList names;
    for (int i = 1; i <= 137; ++i) {
        const auto match = paramLine.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        names << match.captured(1);
    }
    QStringList order;
    // A string_view's data need not end in a null, so its size is passed when building each name.
    for (std::string_view name : kvx::ConfigFileOrder())
        order << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    EXPECT_EQ(names, order);
    EXPECT_EQ(names.first(), "EGTS_RADIO_MUTE_DELAY");
    EXPECT_EQ(names.last(), "ACCL_CAL_Z");
    // Every parameter that files carry, once.
    int carried = 0;
    // Each row that files carry must appear exactly once in the order. With 137 such rows and 137
    // written lines, the file holds those rows and nothing else.
    for (const kvx::TParamRow& row : kvx::ParamTable()) {
        if (row.InFiles()) {
            ++carried;
            EXPECT_EQ(order.count(QString::fromLatin1(row.name.data(),
                                                      static_cast<qsizetype>(row.name.size()))),
                      1)
                << row.name;
        }
    }
    EXPECT_EQ(carried, 137);
}

// Out-of-rule values set straight in the record show what the writer does with them. The SIM PIN
// 4294967295 is written as 1999999999, while the reader turns the same number into 0. Flags and
// GNSS rate become 1, bit 31 of the propulsion type is dropped, and the calibrations are held to
// 0..900. Reset attempts is written as 300.
TEST(ConfigFileWriter, WrittenValues) {
    kvx::TConfigData config = Defaults();
    config.sim_pin = 4294967295u;
    config.Reset_Attempts = 300;
    config.gnss_data_rate = 3;
    config.ecall_on = 9;
    config.vehicle_propulsion_storage_type = 0x80000001;
    config.Accl_Cal_X = -4;
    config.Accl_Cal_Y = 1000;
    // The ECALL text mixes XML-special characters, a Latin-1 letter and a tab. A true result means
    // the text fit the field, and the read-back below must return it unchanged.
    ASSERT_TRUE(kvx::StrToCharArray(config.ecall_number, QStringLiteral("a&<\"'\u00E9\t")));
    // The VIN is cleared and then given 19 letters; the writer cuts it to 17.
    config.vehicle_vin = {};
    for (int i = 0; i < 19; ++i)
        config.vehicle_vin[i] = 'A';
    // Only the 'z' reaches the file, as checked below.
    config.connect_accident[0] = 0x01;  // no XML 1.0 document can hold it
    config.connect_accident[1] = 'z';
    const QString text = QString::fromUtf8(kvx::ConfigFileBytes(config));
    const auto value = [&](const char* name) {
        // Names here are only capitals, digits and underscores, so inserting one into the pattern
        // needs no escaping.
        const QRegularExpression re(QStringLiteral("name=\"%1\" value=\"([^\"]*)\"").arg(name));
        return re.match(text).captured(1);
    };
    EXPECT_EQ(value("EGTS_SIM_PIN"), "1999999999");
    EXPECT_EQ(value("RESET_ATTEMPTS"), "300");
    EXPECT_EQ(value("EGTS_FLEET_DIST_TRESHOLD"), "100");  // the default 10 clamped into its range
    EXPECT_EQ(value("EGTS_GNSS_DATA_RATE"), "1");
    EXPECT_EQ(value("EGTS_ECALL_ON"), "1");
    EXPECT_EQ(value("EGTS_VEHICLE_PROPULSION_STORAGE_TYPE"), "1");
    EXPECT_EQ(value("ACCL_CAL_X"), "0");
    EXPECT_EQ(value("ACCL_CAL_Y"), "900");
    EXPECT_EQ(value("EGTS_VEHICLE_VIN"), QString(17, u'A'));
    EXPECT_EQ(value("EGTS_CONNECT_ACCIDENT"), "z");

    // Reloading over Marked shows that the written file is accepted, and that the reader clamps
    // what the writer left alone: 300 becomes 200.
    kvx::TConfigData back = Marked();
    ASSERT_TRUE(kvx::LoadConfigFromBytes(kvx::ConfigFileBytes(config), back));
    EXPECT_EQ(back.Reset_Attempts, 200);
    EXPECT_EQ(Text(back, "ECALL_NUMBER"), QStringLiteral("a&<\"'\u00E9\t"));
}

// A record whose values lie in their file ranges, with a different value in every field.
kvx::TConfigData Varied() {
    kvx::TConfigData c;
    int seed = 1;
    for (const kvx::TParamRow& row : kvx::ParamTable()) {
        ++seed;
        if (!row.InFiles())
            continue;
        if (row.IsText()) {
            QString text;
            const int length = std::min<int>(seed % 40, static_cast<int>(row.max));
            for (int i = 0; i < length; ++i)
                text.append(QChar(char16_t(0x20 + (seed * 7 + i * 13) % 0xDF)));
            kvx::StrToCharArray(std::get<std::span<quint8>>(kvx::FieldOf(row, c)), text);
            continue;
        }
        qint64 value = seed * 7919;
        switch (row.fileRule) {
            case kvx::TFileRule::Flag:
                value = seed % 2;
                break;
            case kvx::TFileRule::GnssRate:
                value = 5;
                break;
            case kvx::TFileRule::ClearBit31:
                value = 0x7FFFFFFF;
                break;
            default:
                value = row.min + value % (row.max - row.min + 1);
        }
        kvx::SetNumber(row, c, value);
    }
    return c;
}

// The record goes to a file and back through the file functions, and must come back equal field
// for field.
TEST(ConfigFileWriter, SaveThenLoadGivesTheSameRecord) {
    kvxtest::TempDir dir;
    const kvx::TConfigData original = Varied();
    const QString path = dir.file("saved.kvxx");
    QString reason;
    ASSERT_TRUE(kvx::SaveConfigToFile(path, original, &reason)) << reason.toStdString();
    kvx::TConfigData loaded = Marked();
    kvx::TConfigLoadError why;
    ASSERT_TRUE(kvx::LoadConfigFromFile(path, loaded, &why)) << why.detail.toStdString();
    EXPECT_TRUE(loaded == original);

    // When xmllint is installed, it parses the saved file with --noout, so it only checks the file
    // and must exit with 0. Without xmllint this step is skipped.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (!xmllint.isEmpty()) {
        QProcess lint;
        lint.start(xmllint, {QStringLiteral("--noout"), path});
        ASSERT_TRUE(lint.waitForFinished(10000));
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    }
}

// Two paths whose folders do not exist must fail and give a reason. A read-only file must not be
// replaced: its contents stay, and no other file is left in the folder.
TEST(ConfigFileWriter, AFailedSaveSaysWhyAndLeavesTheOldFileWhole) {
    kvxtest::TempDir dir;
    QString reason;
    EXPECT_FALSE(
        kvx::SaveConfigToFile(dir.file("no/such/folder") + "/x.kvxx", Defaults(), &reason));
    EXPECT_FALSE(
        kvx::SaveConfigToFile(QStringLiteral("/proc/kvx-not-here/x.kvxx"), Defaults(), &reason));
    EXPECT_FALSE(reason.isEmpty());

    const QString path = dir.write("old.kvxx", "old contents");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    reason.clear();
    EXPECT_FALSE(kvx::SaveConfigToFile(path, Defaults(), &reason));
    EXPECT_FALSE(reason.isEmpty());
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old contents");
    // Listing the folder's files catches anything the failed save left beside the old file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.kvxx"});
}

// A user's file-size limit (ulimit -f) stops a configuration's save (Ctrl+S) part-way: it is a
// refused save with its reason, and the old file stays whole.
TEST(ConfigFileWriter, AFileSizeLimitRefusesTheSave) {
    kvxtest::TempDir dir;
    const QByteArray old = "old contents";
    const QString path = dir.write("old.kvxx", old);
    // RunInChild runs the lambda in a child process, so the size limit applies only there; nullopt
    // means the child ended without giving back the reason. 137 parameter lines cannot fit in 1024
    // bytes, so the save must hit the limit part-way.
    const std::optional<QString> reason = kvxtest::RunInChild([&] {
        const kvxtest::FileSizeLimit limit(1024);
        QString why;
        kvx::SaveConfigToFile(path, Varied(), &why);
        return why;
    });
    ASSERT_TRUE(reason.has_value()) << "the save ended the program";
    // The reason must include the text FileErrorReason gives for EFBIG, the error a write past the
    // file-size limit reports.
    EXPECT_TRUE(reason->contains(kvx::FileErrorReason(EFBIG))) << reason->toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    // QDir::Hidden also lists dot-files, so a hidden temporary file left behind would fail this
    // check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"old.kvxx"}));
}

// LoadDefaultConfig reads Defaults.xml from the given folder. Whether that file is missing, broken
// or refused, the record ends equal to the built-in defaults with the marks gone. A file that
// loads yields the defaults plus its own values, here one ECALL number.
TEST(DefaultsFile, MissingDamagedOrPartial) {
    kvxtest::TempDir dir;
    kvx::TConfigData config = Marked();
    kvx::LoadDefaultConfig(config, dir.path());
    EXPECT_TRUE(config == Defaults());

    dir.write("Defaults.xml", "<ParamList><param name=");
    config = Marked();
    kvx::LoadDefaultConfig(config, dir.path());
    EXPECT_TRUE(config == Defaults());

    // Refused like any other file: the built-in defaults all the same.
    dir.write("Defaults.xml", Doc(Param("NO_SUCH_PARAMETER", "1")));
    config = Marked();
    kvx::LoadDefaultConfig(config, dir.path());
    EXPECT_TRUE(config == Defaults());

    dir.write("Defaults.xml", Doc(Param("ECALL_NUMBER", "+70001112233")));
    config = Marked();
    kvx::LoadDefaultConfig(config, dir.path());
    kvx::TConfigData expected = Defaults();
    ASSERT_TRUE(kvx::StrToCharArray(expected.ecall_number, QStringLiteral("+70001112233")));
    EXPECT_TRUE(config == expected);
}

}  // namespace
