// Every parameter of the table that the unit carries goes to the emulated unit and comes back
// equal, at the extreme values of its form.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "config/ConfigValues.h"
#include "config/ParamCommands.h"
#include "config/ParamTable.h"
#include "emulator/Emulator.h"
#include "support/PortChannel.h"

namespace {

using kvx::TValueForm;

// `length` characters from the whole 8-bit range above the blank. Blanks at the ends and ";"
// are left out: the answer's field syntax trims the one and ends a field at the other.
QString TextOfLength(int length, int seed) {
    QString text;
    for (int i = 0; i < length; ++i) {
        // The step of 37 modulo 223 walks 0x21..0xFF, and neighbouring characters always differ;
        // with seed 0 the text starts 0x21, 0x46, 0x6B.
        char16_t c = static_cast<char16_t>(0x21 + (seed + i * 37) % (0x100 - 0x21));
        if (c == u';')
            c = u'\'';
        text.append(QChar(c));
    }
    return text;
}

std::string Latin1(const QString& text) {
    // Each character from TextOfLength is at most 0xFF, so it becomes exactly one byte here.
    return text.toLatin1().toStdString();
}

class RoundTrip : public ::testing::Test {
protected:
    // Values given to the unit directly, by name.
    void Give(const std::map<std::string, std::string>& values) {
        // The unit model is written directly, bypassing the command port, which is how the values
        // that cannot be set get into the unit.
        emu.WithUnit([&](kvxemu::UnitModel& u) {
            for (const auto& [name, value] : values)
                u.config.live[name].value = value;
        });
    }
    void SetOnUnit(const kvx::TParamRow& row, const std::string& value) {
        Give({{std::string(row.name), value}});
    }

    // Sends `value` with the set command of its form (the unit's own identity values cannot be
    // written, so a test gives them to the unit) and reads it back; the text read.
    void Check(const kvx::TParamRow& row, qint64 number, const QString& text) {
        const QString name = QString::fromLatin1(row.name.data(), row.name.size());
        // The trace shows the text's size rather than the text, since the text holds bytes above
        // 0x7F.
        SCOPED_TRACE(::testing::Message() << row.name << " " << number << " " << text.size());
        // Rows carried only by the unit cannot be set through the port; for U16 and Str their
        // value is planted in the model, and only the read back is checked.
        const bool unitOnly = row.carrier == kvx::TParamCarrier::UnitOnly;
        switch (row.form) {
            case TValueForm::U8: {
                // U8 and U16 values are both sent with the 32-bit setter; the form decides only
                // which getter reads them back.
                ASSERT_EQ(params.SetParamU32(name, static_cast<quint32>(number)), kvx::RECV_OK);
                quint8 back = 0;
                ASSERT_EQ(params.GetParamU8(name, back), kvx::RECV_OK);
                EXPECT_EQ(back, number);
                break;
            }
            case TValueForm::U16: {
                if (unitOnly)
                    SetOnUnit(row, std::to_string(number));
                else
                    ASSERT_EQ(params.SetParamU32(name, static_cast<quint32>(number)), kvx::RECV_OK);
                quint16 back = 0;
                ASSERT_EQ(params.GetParamU16(name, back), kvx::RECV_OK);
                EXPECT_EQ(back, number);
                break;
            }
            case TValueForm::U32: {
                ASSERT_EQ(params.SetParamU32(name, static_cast<quint32>(number)), kvx::RECV_OK);
                quint32 back = 0;
                ASSERT_EQ(params.GetParamU32(name, back), kvx::RECV_OK);
                EXPECT_EQ(back, number);
                break;
            }
            case TValueForm::I32: {
                ASSERT_EQ(params.SetParamI32(name, static_cast<qint32>(number)), kvx::RECV_OK);
                qint32 back = 0;
                ASSERT_EQ(params.GetParamI32(name, back), kvx::RECV_OK);
                EXPECT_EQ(back, number);
                break;
            }
            case TValueForm::Str: {
                if (unitOnly)
                    SetOnUnit(row, Latin1(text));
                else
                    ASSERT_EQ(params.SetParamStr(name, text), kvx::RECV_OK);
                // The buffer is sized to the row's text and prefilled with 0xEE, so the comparison
                // holds only if the getter ends the text with a NUL.
                std::vector<quint8> back(static_cast<std::size_t>(row.textSize), 0xEE);
                ASSERT_EQ(params.GetParamStr(name, back), kvx::RECV_OK);
                EXPECT_EQ(kvx::CharArrayToStr(back), text);
                break;
            }
            case TValueForm::APN: {
                // A part cannot hold a double quote: nothing escapes it.
                QString part = text;
                part.replace(u'"', u'#');
                // The three parts differ in length (whole text, first character, last five), so a
                // mixed-up field order shows as a mismatch.
                const QString parts[] = {part, part.left(1), part.right(5)};
                const QString value =
                    QStringLiteral("\"%1\",\"%2\",\"%3\"").arg(parts[0], parts[1], parts[2]);
                ASSERT_EQ(params.SetParamStr(name, value), kvx::RECV_OK);
                kvx::TAPN back;
                ASSERT_EQ(params.GetParamAPN(name, back), kvx::RECV_OK);
                EXPECT_EQ(kvx::CharArrayToStr(back.apn), parts[0]);
                EXPECT_EQ(kvx::CharArrayToStr(back.username), parts[1]);
                EXPECT_EQ(kvx::CharArrayToStr(back.password), parts[2]);
                break;
            }
            case TValueForm::U64:
            case TValueForm::V8P8:
            case TValueForm::V8P8P16:
            case TValueForm::None:
                // These forms fall to the default branch of the loop below and are read by the
                // identity test, so reaching them here is a test error.
                FAIL() << "checked separately";
        }
    }

    kvxemu::Emulator emu;
    kvxtest::PortChannel channel{emu.CommandPortPath()};
    QString ioError;
    QStringList skipped;
    // Members are built in declaration order: the channel needs the emulator's port path, and
    // params keeps the channel, ioError and skipped that are declared before it.
    kvx::TParamCommands params{channel, ioError, skipped};
};

TEST_F(RoundTrip, EveryParameterAtTheExtremesOfItsForm) {
    int checked = 0;
    for (const kvx::TParamRow& row : kvx::ParamTable()) {
        // Rows the unit does not carry are not counted.
        if (!row.OnUnit())
            continue;
        switch (row.form) {
            case TValueForm::U8:
                Check(row, 0, {});
                Check(row, 255, {});
                break;
            case TValueForm::U16:
                Check(row, 0, {});
                Check(row, 65535, {});
                break;
            case TValueForm::U32:
                Check(row, 0, {});
                Check(row, std::numeric_limits<quint32>::max(), {});
                break;
            case TValueForm::I32:
                Check(row, std::numeric_limits<qint32>::min(), {});
                Check(row, std::numeric_limits<qint32>::max(), {});
                Check(row, 0, {});
                break;
            case TValueForm::Str:
                // textSize - 1 is the longest text that still fits with its NUL; seeding with the
                // running count gives each parameter a different text.
                Check(row, 0, TextOfLength(row.textSize - 1, checked));
                Check(row, 0, QString());
                Check(row, 0, QStringLiteral("a"));
                break;
            case TValueForm::APN:
                // 31 characters give the APN part, and the username and password parts taken from
                // it, their most demanding length in this test.
                Check(row, 0, TextOfLength(31, checked));
                Check(row, 0, QString());
                break;
            default:
                // continue skips the count below, so rows of these forms are not counted.
                continue;  // the identity values below
        }
        ++checked;
    }
    EXPECT_EQ(checked, 138 - 3);
    // A transport or refusal error would be recorded in ioError; skipped must stay empty for every
    // row.
    EXPECT_TRUE(ioError.isEmpty()) << ioError.toStdString();
    EXPECT_TRUE(skipped.isEmpty());
}

TEST_F(RoundTrip, TheUnitsIdentityValuesInTheirOwnForms) {
    // These values cannot be written, so they are given to the unit at their largest: "255.255"
    // packs to 0xFFFF and "255.255.65535" to 0xFFFFFFFF.
    Give({{"EGTS_UNIT_SERIAL_NUMBER", "18446744073709551615"},
          {"EGTS_UNIT_HW_VERSION", "255.255"},
          {"EGTS_UNIT_SW_VERSION", "255.255.65535"}});
    quint64 serial = 0;
    quint16 hw = 0;
    quint32 sw = 0;
    EXPECT_EQ(params.GetParamU64(QStringLiteral("EGTS_UNIT_SERIAL_NUMBER"), serial), kvx::RECV_OK);
    EXPECT_EQ(serial, std::numeric_limits<quint64>::max());
    EXPECT_EQ(params.GetParam8P8(QStringLiteral("EGTS_UNIT_HW_VERSION"), hw), kvx::RECV_OK);
    EXPECT_EQ(hw, 0xFFFF);
    EXPECT_EQ(params.GetParam8P8P16(QStringLiteral("EGTS_UNIT_SW_VERSION"), sw), kvx::RECV_OK);
    EXPECT_EQ(sw, 0xFFFFFFFFu);
    // A two-part "0.0" is accepted for the 8P8P16 form too, with its missing third part read as 0.
    Give({{"EGTS_UNIT_SERIAL_NUMBER", "0"},
          {"EGTS_UNIT_HW_VERSION", "0.0"},
          {"EGTS_UNIT_SW_VERSION", "0.0"}});
    EXPECT_EQ(params.GetParamU64(QStringLiteral("EGTS_UNIT_SERIAL_NUMBER"), serial), kvx::RECV_OK);
    EXPECT_EQ(serial, 0u);
    EXPECT_EQ(params.GetParam8P8(QStringLiteral("EGTS_UNIT_HW_VERSION"), hw), kvx::RECV_OK);
    EXPECT_EQ(hw, 0);
    EXPECT_EQ(params.GetParam8P8P16(QStringLiteral("EGTS_UNIT_SW_VERSION"), sw), kvx::RECV_OK);
    EXPECT_EQ(sw, 0u);
    // The unit refuses to have them written.
    EXPECT_EQ(params.SetParamU32(QStringLiteral("EGTS_UNIT_VENDOR_ID"), 1), kvx::RECV_FAIL);
    EXPECT_EQ(ioError, QStringLiteral("EGTS_UNIT_VENDOR_ID"));
}

}  // namespace
