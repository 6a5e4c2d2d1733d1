/*
 * Tests serial port discovery: parsing USB instance ids, turning device records into port list
 * items, checking that ports are present, finding a lost unit, port access checks, exclusive
 * opening of terminals, reading USB terminals from a built sysfs tree, and how the fixed source
 * delivers its change signals across threads. Most tests go through the Discovery fixture. Set
 * loads records into a FixedDeviceSource and points each port at a node that does not exist. List
 * then runs GetComPortInfo with the given options. The expected items come from UnitItem and Info,
 * which mirror the numbering that UnitRecords uses. The PrintTo overloads let gtest print the
 * compared structures when a check fails.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <ostream>
#include <thread>

#include "link/FixedDeviceSource.h"
#include "link/PortAccess.h"
#include "link/PortDiscovery.h"
#include "link/SysfsDeviceSource.h"
#include "support/TempDir.h"
#include "support/Worker.h"

namespace kvx {

// Readable failure messages for the compared values.
void PrintTo(const TPortInfo& p, std::ostream* os) {
    *os << "{No " << p.No << ", Mi " << int(p.Mi) << ", Available " << p.Available << ", "
        << p.Name.toStdString() << ", '" << p.FrendlyName.toStdString() << "', "
        << p.InstanceID.toStdString() << "}";
}

// Prints both ports of the item through the TPortInfo overload, then the item's own fields.
void PrintTo(const TPortItem& item, std::ostream* os) {
    *os << "{Port1 ";
    PrintTo(item.Port1, os);
    *os << ", Port2 ";
    PrintTo(item.Port2, os);
    *os << ", Location '" << item.Location.toStdString() << "', Properties '"
        << item.Properties.toStdString() << "', " << std::hex << item.Vid << ":" << item.Pid
        << std::dec << ", DevType " << int(item.DevType) << ", Composite " << item.Composite << "}";
}

// Used when EXPECT_EQ compares the record vectors read from the sysfs tree.
void PrintTo(const TDeviceRecord& r, std::ostream* os) {
    *os << "{" << r.InstanceId.toStdString() << ", " << r.PortName.toStdString() << ", '"
        << r.FriendlyName.toStdString() << "', " << r.Location.toStdString() << ", "
        << r.ParentLocation.toStdString() << ", " << r.Manufacturer.toStdString() << ", "
        << r.Product.toStdString() << ", " << r.Driver.toStdString() << ", Disabled " << r.Disabled
        << ", StatusKnown " << r.StatusKnown << "}";
}

}  // namespace kvx

namespace {

using kvx::FixedDeviceSource;
using kvx::TDeviceRecord;
using kvx::TPortInfo;
using kvx::TPortItem;

// The options of the connection's list: details plus sorting. Several tests add gpiAllPorts to
// this or compare it with the quick list (options 0).
constexpr int kConnect = kvx::gpiDetails | kvx::gpiSorted;
// The Properties text expected for a UnitRecords unit. PropertiesText shows how it is built from
// the manufacturer, product and driver fields, joined by CRLF.
const QString kUnitProperties =
    QStringLiteral("Device Manufacturer: Ulmora\r\nDevice Product: KVX7\r\nDriver: cdc_acm");

// ---------------------------------------------------------------------------------------------
// Instance ids

TEST(ParseUsbIds, Rules) {
    // One id with the expected result. The outputs are compared only when ok is true.
    struct Case {
        const char* id;
        bool ok;
        std::uint16_t vid;
        std::uint16_t pid;
        std::uint8_t mi;
    };
    // Worked cases: the first id gives VID C251, PID 1C05 and interface 2. Without an MI part the
    // interface comes out as 255. A three-digit PID ("1C0") fails. An id with no VID fails even
    // though PID and MI were read.
    const Case cases[] = {
        {R"(USB\VID_C251&PID_1C05&MI_02\6&1A2B3C&0&0002)", true, 0xC251, 0x1C05, 2},
        {R"(usb\vid_c251&pid_1c05&mi_00\kvx7a001)", true, 0xC251, 0x1C05, 0},
        {R"(USB\VID_0403&PID_6001\A50285BI)", true, 0x0403, 0x6001, 255},
        // A repeated id is stepped over unread, even when it is not hexadecimal.
        {R"(USB\VID_C251&VID_XYZW&PID_1C05)", true, 0xC251, 0x1C05, 255},
        {R"(USB\VID_C251&PID_1C05&PID_0000\X)", true, 0xC251, 0x1C05, 255},
        // The interface number stands in for a missing product id.
        {R"(USB\VID_C251&MI_02\X)", true, 0xC251, 0, 2},
        {R"(USB\VID_C25G&PID_1C05)", false, 0, 0, 255},
        {R"(USB\VID_C251&PID_1C0)", false, 0xC251, 0, 255},
        {R"(USB\VID_C251&PID_1C05&MI_0Z\X)", false, 0xC251, 0x1C05, 255},
        // The serial part after "\" may hold anything; the scan never reaches it.
        {R"(USB\VID_C251\PID_1C05&MI_00)", false, 0xC251, 0, 255},
        {R"(USB\VID_0403&PID_6001\VID_FFFF)", true, 0x0403, 0x6001, 255},
        {R"(USB\PID_1C05&MI_00)", false, 0, 0x1C05, 0},
        {R"(ACPI\PNP0501\0)", false, 0, 0, 255},
        {"", false, 0, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The outputs start at 1 rather than 0 or 255, so a parser that leaves an output untouched
        // shows up in cases that expect 0 or 255.
        std::uint16_t vid = 1;
        std::uint16_t pid = 1;
        std::uint8_t mi = 1;
        // ASSERT_EQ ends the whole test at the first id whose accept/reject result is wrong, not
        // just this iteration.
        ASSERT_EQ(kvx::ParseUsbIds(QString::fromLatin1(c.id), vid, pid, mi), c.ok);
        // For rejected ids the table's vid, pid and mi values are never checked.
        if (c.ok) {
            EXPECT_EQ(vid, c.vid);
            EXPECT_EQ(pid, c.pid);
            EXPECT_EQ(mi, c.mi);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Discovery over fixed records

TDeviceRecord Port(const QString& instanceId, const QString& name, const QString& location,
                   const QString& parentLocation = {}) {
    // A plain port record: the friendly name has the form "USB Serial Device (name)" and the
    // driver is cdc_acm. Manufacturer and product stay empty, so such a port's properties reduce
    // to "Driver: cdc_acm".
    TDeviceRecord r;
    r.InstanceId = instanceId;
    r.PortName = name;
    r.FriendlyName = QStringLiteral("USB Serial Device (%1)").arg(name);
    r.Location = location;
    r.ParentLocation = parentLocation;
    r.Driver = QStringLiteral("cdc_acm");
    return r;
}

// Concatenates the parts in the order given. That order is the "system's order" the unsorted list
// keeps.
std::vector<TDeviceRecord> Join(std::initializer_list<std::vector<TDeviceRecord>> parts) {
    std::vector<TDeviceRecord> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The port number is one above the ttyACM index, so no 1 is ttyACM0. Available defaults to false
// to match the fixture's absent nodes.
TPortInfo Info(std::uint16_t no, std::uint8_t mi, const QString& instanceId,
               const QString& friendly = {}, bool available = false) {
    const QString name = QStringLiteral("ttyACM%1").arg(no - 1);
    return {no, mi, available, name, friendly, instanceId};
}

// The item a unit with the given ports gives in the connection's list.
TPortItem UnitItem(int firstNode, const QString& bus, const QString& serial) {
    // UnitRecords(firstNode, …) gives the command record first and the log record second. For
    // example, firstNode 2 gives Port1 No 3 (ttyACM2, interface 0) and Port2 No 4 (ttyACM3,
    // interface 2).
    const auto records = FixedDeviceSource::UnitRecords(firstNode, bus, serial);
    TPortItem item;
    const auto no = static_cast<std::uint16_t>(firstNode + 1);
    item.Port1 = Info(no, 0, records[0].InstanceId, records[0].FriendlyName);
    item.Port2 = Info(no + 1, 2, records[1].InstanceId, records[1].FriendlyName);
    item.Location = bus;
    item.Properties = kUnitProperties;
    item.Vid = kvx::kUnitVid;
    item.Pid = kvx::kUnitPid;
    // DevType 1 together with Composite true is what a paired unit item carries in the detailed
    // list.
    item.DevType = 1;
    item.Composite = true;
    return item;
}

// A source whose ports all map to nodes that do not exist, so availability is known: false.
class Discovery : public ::testing::Test {
protected:
    // Device paths point under tmp/absent/, which is never created, so every port reads as not
    // available. Call this before List. A later call replaces the earlier records, which the
    // presence tests rely on.
    void Set(std::vector<TDeviceRecord> records) {
        for (const TDeviceRecord& r : records)
            source.SetDevicePath(r.PortName, tmp.path() + QStringLiteral("/absent/") + r.PortName);
        source.SetRecords(std::move(records));
    }
    std::vector<TPortItem> List(int options) const {
        // Starting with one default item checks that GetComPortInfo clears the vector rather than
        // appending to it.
        std::vector<TPortItem> list(1);  // whatever was in the list goes
        kvx::GetComPortInfo(source, list, options);
        return list;
    }

    kvxtest::TempDir tmp;
    FixedDeviceSource source;
};

// Unit B (ttyACM2/3) is listed before unit A (ttyACM0/1). Sorting orders items by command port
// number, so A comes first.
TEST_F(Discovery, TwoUnitsArePairedAndSortedByCommandPort) {
    Set(Join({FixedDeviceSource::UnitRecords(2, "1-1.2", "B"),
              FixedDeviceSource::UnitRecords(0, "1-1.4", "A")}));
    EXPECT_EQ(List(kConnect), (std::vector{UnitItem(0, "1-1.4", "A"), UnitItem(2, "1-1.2", "B")}));
    // Unsorted, the system's order stays.
    const auto unsorted = List(kvx::gpiDetails);
    ASSERT_EQ(unsorted.size(), 2u);
    EXPECT_EQ(unsorted[0].Port1.Name, "ttyACM2");
}

// The log record is listed first. It is still paired with the command record, and the item's
// Location comes from the log record's upper-case ParentLocation.
TEST_F(Discovery, LogInterfaceListedFirstStillPairs) {
    auto unit = FixedDeviceSource::UnitRecords(4, "usb1-port4", "A");
    std::swap(unit[0], unit[1]);
    unit[0].ParentLocation = "USB1-PORT4";  // locations compare without letter case
    unit[0].Driver = "cdc_acm_log";         // the first listed interface gives the properties
    Set(unit);
    TPortItem expected = UnitItem(4, "USB1-PORT4", "A");
    expected.Properties.replace("cdc_acm", "cdc_acm_log");
    EXPECT_EQ(List(kConnect), std::vector{expected});
}

// A command port that is disabled, or whose status is unknown, removes the whole unit from the
// connection's list.
TEST_F(Discovery, UnusableCommandPortHidesTheUnit) {
    struct Case {
        const char* what;
        bool disabled;
        bool statusKnown;
    };
    // Each case sets a different flag pair on the command record; both must give the same result.
    for (const Case c : {Case{"disabled", true, true}, Case{"status unknown", false, false}}) {
        SCOPED_TRACE(c.what);
        auto unit = FixedDeviceSource::UnitRecords(0, "1-1.4", "A");
        unit[0].Disabled = c.disabled;
        unit[0].StatusKnown = c.statusKnown;
        Set(unit);
        EXPECT_TRUE(List(kConnect).empty());
        // The quick list still has the log port, as an entry of its own.
        const auto quick = List(0);
        ASSERT_EQ(quick.size(), 1u);
        EXPECT_EQ(quick[0].Port1.Name, "ttyACM1");
    }
}

// A single-interface device with the unit's VID and PID, so it has no MI part: it is listed only
// with gpiAllPorts. It then gets No 6 for ttyACM5, interface 255 and DevType 0. Composite is true
// in the detailed list but false in the quick list.
TEST_F(Discovery, NonCompositeAdapterWithTheUnitsIds) {
    const QString id = R"(USB\VID_C251&PID_1C05\SER1)";
    Set({Port(id, "ttyACM5", "1-2", "ignored")});
    EXPECT_TRUE(List(kConnect).empty());
    EXPECT_TRUE(List(0).empty());

    TPortItem expected;
    expected.Port1 = Info(6, 255, id, "USB Serial Device (ttyACM5)");
    expected.Location = "1-2";  // its own location: there is no composite parent
    expected.Properties = "Driver: cdc_acm";
    expected.Vid = kvx::kUnitVid;
    expected.Pid = kvx::kUnitPid;
    expected.DevType = 0;
    expected.Composite = true;
    EXPECT_EQ(List(kConnect | kvx::gpiAllPorts), std::vector{expected});

    const auto quick = List(kvx::gpiAllPorts);
    ASSERT_EQ(quick.size(), 1u);
    EXPECT_FALSE(quick[0].Composite);
    EXPECT_EQ(quick[0].DevType, 0);
}

// Rules for port names, as the cases show: the exact prefix "ttyACM" (letter case matters), then a
// decimal index from 0 to 254 giving No = index + 1. Leading zeros are allowed ("ttyACM007" gives
// 8) and surrounding whitespace is trimmed. Index 255, signs, letters and overflowing numbers are
// refused.
TEST_F(Discovery, PortNames) {
    struct Case {
        const char* name;
        std::uint16_t no;  // 0: not listed
    };
    const Case cases[] = {
        {"ttyACM0", 1},
        {"ttyACM254", 255},
        {"ttyACM007", 8},
        {" ttyACM3\t", 4},
        {"ttyACM255", 0},
        {"ttyACM", 0},
        {"ttyACMx", 0},
        {"ttyACM1x", 0},
        {"ttyACM-1", 0},
        {"ttyacm0", 0},
        {"ttyS0", 0},
        {"ttyUSB0", 0},
        {"ttyACM99999999999", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto unit = FixedDeviceSource::UnitRecords(0, "1-1.4", "A");
        // Only the command port's name varies. The log port stays ttyACM1, so a refused name
        // leaves the log port alone in the quick list.
        unit[0].PortName = QString::fromLatin1(c.name);
        Set(unit);
        const auto quick = List(0);
        const auto connect = List(kConnect);
        if (c.no == 0) {
            ASSERT_EQ(quick.size(), 1u);  // the log port only
            EXPECT_EQ(quick[0].Port1.Mi, 2);
            EXPECT_TRUE(connect.empty());
        } else {
            ASSERT_EQ(quick.size(), 2u);
            EXPECT_EQ(quick[0].Port1.No, c.no);
            // The listed name is the trimmed one, not the raw record text.
            EXPECT_EQ(quick[0].Port1.Name, QString::fromLatin1(c.name).trimmed());
            ASSERT_EQ(connect.size(), 1u);
            EXPECT_EQ(connect[0].Port1.No, c.no);
        }
    }
}

// Three USB ports are listed unpaired, sorted by number: 1 and 2 for the unit, 5 for the other
// vendor's ttyACM4. The other device gets DevType 0 despite its interface number, and its own VID.
TEST_F(Discovery, AllPortsListsEveryUsbSerialPortUnpaired) {
    const QString other = R"(USB\VID_2341&PID_0043&MI_00\7543)";
    Set(Join({{Port(other, "ttyACM4", "3-1", "3-1")},
              FixedDeviceSource::UnitRecords(0, "1-1.4", "A"),
              {Port(R"(ACPI\PNP0501\0)", "ttyACM9", "")}}));  // no USB ids: never listed

    const auto all = List(kConnect | kvx::gpiAllPorts);
    ASSERT_EQ(all.size(), 3u);
    const std::uint16_t nos[] = {1, 2, 5};
    const std::uint8_t mis[] = {0, 2, 0};
    const std::uint8_t types[] = {1, 1, 0};
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].Port1.No, nos[i]);
        EXPECT_EQ(all[i].Port1.Mi, mis[i]);
        // With gpiAllPorts no item is paired, so Port2 stays a default TPortInfo.
        EXPECT_EQ(all[i].Port2, TPortInfo{});
        EXPECT_EQ(all[i].DevType, types[i]);
    }
    EXPECT_EQ(all[2].Vid, 0x2341);

    // Without gpiAllPorts only the unit is listed, paired as usual.
    EXPECT_EQ(List(kConnect), std::vector{UnitItem(0, "1-1.4", "A")});
}

TEST_F(Discovery, TextLengthLimits) {
    auto unit = FixedDeviceSource::UnitRecords(0, "1-1.4", "A");
    // 258 characters is the longest friendly name kept. At 259 the name comes out empty, as the
    // check on Port2 shows.
    unit[0].FriendlyName = QString(258, u'F');
    unit[1].FriendlyName = QString(259, u'F');
    Set(unit);
    const auto list = List(kConnect);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Port1.FrendlyName, QString(258, u'F'));
    EXPECT_TRUE(list[0].Port2.FrendlyName.isEmpty());

    // A location too long to read pairs nothing: the log port's item has no command port.
    unit = FixedDeviceSource::UnitRecords(0, "1-1.4", "A");
    unit[1].ParentLocation = QString(259, u'L');
    Set(unit);
    const auto unpaired = List(kConnect);
    ASSERT_EQ(unpaired.size(), 1u);
    EXPECT_EQ(unpaired[0].Port2, TPortInfo{});
}

// Each line is "Device Manufacturer: …", "Device Product: …" or "Driver: …", joined by CRLF.
// Values are trimmed, and blank values drop their line, so all-empty fields give an empty string.
TEST_F(Discovery, PropertiesText) {
    struct Case {
        const char* manufacturer;
        const char* product;
        const char* driver;
        const char* text;
    };
    const Case cases[] = {
        {"Ulmora", "KVX7", "cdc_acm",
         "Device Manufacturer: Ulmora\r\nDevice Product: KVX7\r\nDriver: cdc_acm"},
        {"  Ulmora \n", "", "cdc_acm", "Device Manufacturer: Ulmora\r\nDriver: cdc_acm"},
        {"", " ", "cdc_acm", "Driver: cdc_acm"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto unit = FixedDeviceSource::UnitRecords(0, "1-1.4", "A");
        // Only the first (command) record is changed; its fields are what the item's properties
        // come from here.
        unit[0].Manufacturer = c.manufacturer;
        unit[0].Product = c.product;
        unit[0].Driver = c.driver;
        Set(unit);
        const auto list = List(kConnect);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].Properties, QString::fromLatin1(c.text));
    }
}

// In the quick list the unit's two ports are separate items: Location, Properties and FrendlyName
// are empty, Composite is true and DevType is 1.
TEST_F(Discovery, QuickListHasEachPortOnItsOwn) {
    Set(FixedDeviceSource::UnitRecords(0, "1-1.4", "A"));
    const auto records = source.Records();
    const auto quick = List(0);
    ASSERT_EQ(quick.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Listed as available without trying: opening ports on every device change would
        // disturb the connection that owns them.
        EXPECT_EQ(quick[i].Port1, Info(static_cast<std::uint16_t>(i + 1), i == 0 ? 0 : 2,
                                       records[i].InstanceId, {}, true));
        EXPECT_TRUE(quick[i].Location.isEmpty());
        EXPECT_TRUE(quick[i].Properties.isEmpty());
        EXPECT_TRUE(quick[i].Composite);
        EXPECT_EQ(quick[i].DevType, 1);
    }
}

// The result is a bit mask: 1 when the command number is present, 2 when the log number is
// present, and 0 means that number was not asked about. Numbers are matched against present ports
// regardless of role, so swapped numbers still give 3. For example, with only ttyACM0 present,
// asking for 1 and 2 gives 1.
TEST_F(Discovery, CheckPortsPresent) {
    const auto unit = FixedDeviceSource::UnitRecords(0, "1-1.4", "A");
    struct Case {
        const char* what;
        std::vector<TDeviceRecord> present;
        std::uint16_t command;
        std::uint16_t log;
        int bits;
    };
    const Case cases[] = {
        {"both present", unit, 1, 2, 3},       {"numbers swapped", unit, 2, 1, 3},
        {"no numbers", unit, 0, 0, 0},         {"log only asked", unit, 0, 2, 2},
        {"log port gone", {unit[0]}, 1, 2, 1}, {"unit gone", {}, 1, 2, 0},
        {"other numbers", unit, 3, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set replaces the records, so each case sees only its own present ports.
        Set(c.present);
        EXPECT_EQ(kvx::CheckPortsPresent(source, c.command, c.log), c.bits);
    }
}

// With a serial given, the ports count only when they belong to that unit; the serial compares
// without letter case. Without a serial, any unit on those numbers counts.
TEST_F(Discovery, CheckPortsPresentOfOneUnit) {
    const auto a = FixedDeviceSource::UnitRecords(0, "1-1", "A");
    const auto b = FixedDeviceSource::UnitRecords(0, "1-2", "B");
    Set(a);
    EXPECT_EQ(kvx::CheckPortsPresent(source, 1, 2, QStringLiteral("A")), 3);
    EXPECT_EQ(kvx::CheckPortsPresent(source, 1, 2, QStringLiteral("a")), 3);
    // Another unit on the same numbers: the ports of A are gone.
    Set(b);
    EXPECT_EQ(kvx::CheckPortsPresent(source, 1, 2, QStringLiteral("A")), 0);
    EXPECT_EQ(kvx::CheckPortsPresent(source, 1, 2), 3);
}

// GroupWithPortAccess names the node's group only when the group has both read and write
// permission: 0660 and 0666 yes, 0640, 0620 and 0600 no. A missing node gives nullopt.
TEST(PortAccess, GroupIsNamedOnlyWhenItMayReadAndWrite) {
    kvxtest::TempDir dir;
    const QString node = dir.path() + QStringLiteral("/ttyACM0");
    {
        QFile file(node);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The expected name is the process's real group, taken as the group the newly created file
    // belongs to.
    const QString group = QString::fromLocal8Bit(::getgrgid(::getgid())->gr_name);
    struct Case {
        mode_t mode;
        bool named;
    };
    for (const Case c : {Case{0660, true}, Case{0666, true}, Case{0640, false}, Case{0620, false},
                         Case{0600, false}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(::chmod(QFile::encodeName(node).constData(), c.mode), 0);
        EXPECT_EQ(kvx::GroupWithPortAccess(node), c.named ? std::optional(group) : std::nullopt);
    }
    EXPECT_EQ(kvx::GroupWithPortAccess(dir.path() + QStringLiteral("/missing")), std::nullopt);
}

// The serial port gives one error for all three; the system's own check tells them apart.
TEST(PortAccess, RefusalsAreToldApartByTheSystemsCheck) {
    using kvx::TPortRefusal;
    struct Case {
        bool permissionError;
        int accessError;
        TPortRefusal refusal;
    };
    const Case cases[] = {
        {true, EACCES, TPortRefusal::NoPermission},
        {true, EPERM, TPortRefusal::NoPermission},
        // The user may use the device, so its lock file or exclusive open is another's.
        {true, 0, TPortRefusal::HeldByAnother},
        {true, ENOENT, TPortRefusal::Other},
        {false, 0, TPortRefusal::Other},
        {false, EACCES, TPortRefusal::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.permissionError << " " << c.accessError);
        EXPECT_EQ(kvx::ClassifyPortRefusal(c.permissionError, c.accessError), c.refusal);
    }
    kvxtest::TempDir dir;
    // ReadWriteAccessError returns 0 for a readable and writable file, and the errno value
    // (ENOENT) for a missing one.
    EXPECT_EQ(kvx::ReadWriteAccessError(dir.write("ttyACM0", "")), 0);
    EXPECT_EQ(kvx::ReadWriteAccessError(dir.path() + QStringLiteral("/missing")), ENOENT);
}

// The serial is the text after the final backslash, and empty when nothing follows it or there is
// no backslash.
TEST(UsbSerial, IsTheLastPartOfTheInstanceId) {
    EXPECT_EQ(kvx::UsbSerial(QStringLiteral("USB\\VID_C251&PID_1C05&MI_00\\KVX0")), "KVX0");
    EXPECT_EQ(kvx::UsbSerial(QStringLiteral("USB\\VID_C251&PID_1C05\\6&1A2B&0&3")), "6&1A2B&0&3");
    EXPECT_EQ(kvx::UsbSerial(QStringLiteral("USB\\VID_C251&PID_1C05&MI_00\\")), "");
    EXPECT_EQ(kvx::UsbSerial(QStringLiteral("no backslash")), "");
}

// Each case searches for serial c.serial with old command number 1. A unit found on other numbers
// (a4: ttyACM4) still counts. When another unit sits on the old numbers, nothing is found and
// `other` names that unit's serial. A unit elsewhere leaves `other` empty.
TEST_F(Discovery, FindLostUnit) {
    const auto a0 = FixedDeviceSource::UnitRecords(0, "1-1", "A");
    const auto a4 = FixedDeviceSource::UnitRecords(4, "2-1", "A");
    const auto b0 = FixedDeviceSource::UnitRecords(0, "1-1", "B");
    const auto b2 = FixedDeviceSource::UnitRecords(2, "1-2", "B");
    // Takes x by value so each case gets its own concatenated copy.
    const auto join = [](std::vector<TDeviceRecord> x, const std::vector<TDeviceRecord>& y) {
        x.insert(x.end(), y.begin(), y.end());
        return x;
    };
    struct Case {
        const char* what;
        std::vector<TDeviceRecord> present;
        QString serial;
        const char* foundPort;  // empty: not found
        const char* other;
    };
    const Case cases[] = {
        {"back on its numbers", a0, "A", "ttyACM0", ""},
        {"back elsewhere", join(b2, a4), "A", "ttyACM4", ""},
        {"serial in another case", a0, "a", "ttyACM0", ""},
        {"another unit on its numbers", b0, "A", "", "B"},
        {"another unit elsewhere", b2, "A", "", ""},
        {"nothing plugged", {}, "A", "", ""},
        {"only its log port", {a0[1]}, "A", "", ""},
        {"no serial known: by the old number", b0, "", "ttyACM0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(c.present);
        const kvx::TLostUnitSearch found = kvx::FindLostUnit(source, c.serial, 1);
        // Compares port names, using an empty QString when no unit was found, so the table's ""
        // means not found.
        EXPECT_EQ(found.unit ? found.unit->Port1.Name : QString(), QLatin1String(c.foundPort));
        EXPECT_EQ(found.other, QLatin1String(c.other));
        if (found.unit) {
            // A found unit has its log port numbered right after its command port.
            EXPECT_EQ(found.unit->Port2.No, found.unit->Port1.No + 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The exclusive-open test

// A pseudo-terminal pair; the slave's path stands for a serial port node.
class PtyPair {
public:
    // grantpt and unlockpt must succeed before the slave can be opened. The constructor throws
    // rather than leaving a half-made pair, since the tests open the slave path.
    PtyPair() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        char name[128] = {};
        // ptsname_r writes the slave's path into the buffer; a failure there is also thrown.
        if (::ptsname_r(master_, name, sizeof name) != 0)
            throw std::runtime_error("no pseudo-terminal name");
        slave_ = QString::fromLocal8Bit(name);
    }
    // Not copyable, so the master descriptor is closed exactly once.
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    ~PtyPair() { ::close(master_); }
    const QString& SlavePath() const { return slave_; }

private:
    int master_;
    QString slave_;
};

// An open descriptor of a node, closed at the end of the scope.
class Holder {
public:
    // O_NONBLOCK keeps open from waiting on the line, and O_NOCTTY keeps the test process from
    // gaining the terminal as its controlling terminal. fd_ is negative when open fails, which the
    // tests check with ASSERT_GE.
    explicit Holder(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    // TIOCNXCL clears exclusive mode before closing. The master keeps the terminal alive after
    // this descriptor closes, so a left-over exclusive flag would block the later steps.
    ~Holder() {
        if (fd_ >= 0) {
            ::ioctl(fd_, TIOCNXCL);
            ::close(fd_);
        }
    }
    int fd() const { return fd_; }
    // Reads the terminal's exclusive flag with TIOCGEXCL; gives false when the ioctl itself fails.
    bool Exclusive() const {
        int on = 0;
        return ::ioctl(fd_, TIOCGEXCL, &on) == 0 && on != 0;
    }

private:
    int fd_;
};

// CanOpenExclusively is true when nobody holds the terminal and stays true with a plain reader. It
// is false while another descriptor has set TIOCEXCL or holds an exclusive flock, and it must not
// clear the owner's claim.
TEST(ExclusiveOpen, PseudoTerminal) {
    PtyPair pty;
    EXPECT_TRUE(kvx::CanOpenExclusively(pty.SlavePath()));
    {
        // A mere reader does not count, and the test must not leave its claim on the terminal:
        // with the master open the terminal outlives the test's descriptor.
        const Holder reader(pty.SlavePath());
        ASSERT_GE(reader.fd(), 0);
        EXPECT_TRUE(kvx::CanOpenExclusively(pty.SlavePath()));
        EXPECT_FALSE(reader.Exclusive());
    }
    {
        const Holder owner(pty.SlavePath());
        ASSERT_GE(owner.fd(), 0);
        ASSERT_EQ(::ioctl(owner.fd(), TIOCEXCL), 0);
        EXPECT_FALSE(kvx::CanOpenExclusively(pty.SlavePath()));
        EXPECT_TRUE(owner.Exclusive()) << "the owner's claim was taken away";
    }
    {
        const Holder locker(pty.SlavePath());
        ASSERT_EQ(::flock(locker.fd(), LOCK_EX | LOCK_NB), 0);
        EXPECT_FALSE(kvx::CanOpenExclusively(pty.SlavePath()));
    }
    // After every Holder has closed, the terminal can be opened exclusively again.
    EXPECT_TRUE(kvx::CanOpenExclusively(pty.SlavePath()));
}

// A missing path, a regular file and an empty path all give false.
TEST(ExclusiveOpen, NotATerminal) {
    const kvxtest::TempDir tmp;
    EXPECT_FALSE(kvx::CanOpenExclusively(tmp.path() + "/missing"));
    EXPECT_FALSE(kvx::CanOpenExclusively(tmp.write("plain", "x")));
    EXPECT_FALSE(kvx::CanOpenExclusively(QString()));
}

// The source maps port names to device paths; an unmapped name falls back to /dev/<name>.
// Availability is judged on the mapped path: the pty can be opened, the nonexistent path cannot.
TEST(ExclusiveOpen, ThroughTheSourcesDevicePath) {
    PtyPair pty;
    FixedDeviceSource source;
    source.SetRecords(FixedDeviceSource::UnitRecords(0, "1-1.4", "A"));
    source.SetDevicePath("ttyACM0", pty.SlavePath());
    source.SetDevicePath("ttyACM1", "/nonexistent/ttyACM1");
    EXPECT_EQ(source.DevicePath("ttyACM7"), "/dev/ttyACM7");
    EXPECT_TRUE(kvx::IsPortAvailable(source, "ttyACM0"));

    std::vector<TPortItem> list;
    kvx::GetComPortInfo(source, list, kConnect);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].Port1.Available);
    EXPECT_FALSE(list[0].Port2.Available);

    // Once another descriptor holds the terminal exclusively, the same port reads unavailable.
    const Holder owner(pty.SlavePath());
    ASSERT_EQ(::ioctl(owner.fd(), TIOCEXCL), 0);
    EXPECT_FALSE(kvx::IsPortAvailable(source, "ttyACM0"));
}

// ---------------------------------------------------------------------------------------------
// The sysfs source

// A sysfs tree as the kernel lays it out, with the links the walk has to follow.
class SysfsTree {
public:
    // The root of the temporary tree that SysfsDeviceSource is given in place of /sys.
    QString Root() const { return tmp_.path(); }

    // Attributes end in a newline as the kernel writes them, so the reader must trim it.
    void Attr(const QString& rel, const QByteArray& text) const { tmp_.write(rel, text + '\n'); }

    // A link at `rel` to `targetRel`, written relative as sysfs does, or as an absolute path.
    void Link(const QString& rel, const QString& targetRel, bool absolute = false) const {
        // For example, a link at class/tty/ttyACM0 to devices/…/tty/ttyACM0 is written as
        // "../../devices/…/tty/ttyACM0", relative to the link's own directory.
        const QString link = tmp_.file(rel);
        const QString target = Root() + u'/' + targetRel;
        const QString text =
            absolute ? target : QDir(QFileInfo(link).path()).relativeFilePath(target);
        // ASSERT inside a void helper only returns from this helper; the calling test keeps going
        // but is marked failed.
        ASSERT_EQ(
            ::symlink(QFile::encodeName(text).constData(), QFile::encodeName(link).constData()), 0);
    }

    // A null QByteArray (as opposed to an empty one) means the attribute file is not written at
    // all.
    struct Usb {
        QString dir;  // devices/.../<bus path>
        QByteArray vid, pid, serial, manufacturer, product;
        int interfaces;
    };
    void UsbDevice(const Usb& u) const {
        Attr(u.dir + "/idVendor", u.vid);
        Attr(u.dir + "/idProduct", u.pid);
        if (!u.serial.isNull())
            Attr(u.dir + "/serial", u.serial);
        if (!u.manufacturer.isNull())
            Attr(u.dir + "/manufacturer", u.manufacturer);
        if (!u.product.isNull())
            Attr(u.dir + "/product", u.product);
        // bNumInterfaces is right-justified to two characters, as in " 4".
        Attr(u.dir + "/bNumInterfaces", QByteArray::number(u.interfaces).rightJustified(2));
        Attr(u.dir + "/authorized", "1");
    }

    // The interface `mi` of a USB device and the terminal on it. usb-serial drivers put a port
    // device between the interface and the terminal.
    QString Terminal(const QString& usbDir, int mi, const QString& node, const QString& driver,
                     bool serialPortDevice = false, bool absoluteClassLink = false) const {
        const QString bus = QFileInfo(usbDir).fileName();
        // The interface directory is "<bus>:1.<mi>", for example "1-1.4:1.2". bInterfaceNumber is
        // written as two hex digits, such as "02".
        const QString iface = usbDir + QStringLiteral("/%1:1.%2").arg(bus).arg(mi);
        Attr(iface + "/bInterfaceNumber", QByteArray::number(mi, 16).rightJustified(2, '0'));
        Attr(iface + "/authorized", "1");
        Link(iface + "/driver", "bus/usb/drivers/" + driver);
        // With a usb-serial driver, the tty sits under a port directory named after the node
        // instead of directly under the interface.
        const QString parent = serialPortDevice ? iface + u'/' + node : iface;
        const QString tty = parent + "/tty/" + node;
        Attr(tty + "/dev", "166:0");
        Link(tty + "/device", parent);
        Link("class/tty/" + node, tty, absoluteClassLink);
        // Returns the interface directory so a test can de-authorise it afterwards.
        return iface;
    }

private:
    kvxtest::TempDir tmp_;
};

TDeviceRecord SysfsRecord(const char* id, const char* node, const char* friendly,
                          const char* location, const char* parent, const char* manufacturer,
                          const char* product, const char* driver, bool disabled = false) {
    TDeviceRecord r;
    r.InstanceId = id;
    r.PortName = node;
    r.FriendlyName = friendly;
    r.Location = location;
    r.ParentLocation = parent;
    r.Manufacturer = manufacturer;
    r.Product = product;
    r.Driver = driver;
    r.Disabled = disabled;
    return r;
}

TEST(SysfsDeviceSource, ReadsUsbTerminals) {
    SysfsTree tree;
    const QString hub = "devices/pci0000:00/0000:00:14.0/usb1/1-1";
    // Creates each driver's directory, so the interfaces' driver links have a target.
    for (const QString driver : {"cdc_acm", "ftdi_sio"})
        tree.Attr("bus/usb/drivers/" + driver + "/uevent", "");

    tree.UsbDevice({hub + "/1-1.4", "c251", "1c05", "KVX7A001", "Ulmora", "KVX7", 4});
    tree.Terminal(hub + "/1-1.4", 0, "ttyACM0", "cdc_acm");
    tree.Terminal(hub + "/1-1.4", 2, "ttyACM1", "cdc_acm");
    // A unit without serial number, reached through an absolute link.
    tree.UsbDevice({hub + "/1-1.2", "c251", "1c05", {}, "Ulmora", "KVX7", 4});
    tree.Terminal(hub + "/1-1.2", 0, "ttyACM2", "cdc_acm", false, true);
    tree.Terminal(hub + "/1-1.2", 2, "ttyACM3", "cdc_acm");
    // A unit whose command interface was de-authorised.
    tree.UsbDevice({"devices/pci0000:00/0000:00:14.0/usb2/2-1", "c251", "1c05", "KVX7A003",
                    "Ulmora", "KVX7", 4});
    // Expected record: a de-authorised interface marks only its own port Disabled; the log port on
    // the same device stays enabled.
    const QString off =
        tree.Terminal("devices/pci0000:00/0000:00:14.0/usb2/2-1", 0, "ttyACM4", "cdc_acm");
    tree.Attr(off + "/authorized", "0");
    tree.Terminal("devices/pci0000:00/0000:00:14.0/usb2/2-1", 2, "ttyACM5", "cdc_acm");
    // A plain adapter with a usb-serial driver, no product name.
    tree.UsbDevice({hub + "/1-1.3", "0403", "6001", "A50285BI", "FTDI", {}, 1});
    tree.Terminal(hub + "/1-1.3", 0, "ttyUSB0", "ftdi_sio", true);
    // Terminals on no USB device, and links that lead nowhere or out of the tree.
    tree.Attr("devices/platform/serial8250/tty/ttyS0/dev", "4:64");
    tree.Link("devices/platform/serial8250/tty/ttyS0/device", "devices/platform/serial8250");
    tree.Link("class/tty/ttyS0", "devices/platform/serial8250/tty/ttyS0");
    tree.Attr("devices/virtual/tty/ptmx/dev", "5:2");
    tree.Link("class/tty/ptmx", "devices/virtual/tty/ptmx");
    tree.Link("class/tty/ttyACM8", "devices/gone/tty/ttyACM8");
    tree.Attr("outside/tty/ttyACM9/dev", "166:9");
    // A device link to "/" leads out of the tree; ttyACM9 must then give no record.
    ASSERT_EQ(::symlink("/", QFile::encodeName(tree.Root() + "/outside/tty/ttyACM9/device")), 0);
    tree.Link("class/tty/ttyACM9", "outside/tty/ttyACM9");

    const kvx::SysfsDeviceSource source(tree.Root());
    // Ids are built from the upper-case VID/PID, a two-digit MI for the composite units' ports,
    // and the serial. A unit without a serial uses its bus path as the serial ("1-1.2"). The
    // friendly name is "<product> (<node>)", or "USB Serial Device (<node>)" without a product.
    // The single-interface adapter has an empty parent location and no MI part.
    const std::vector<TDeviceRecord> expected = {
        SysfsRecord(R"(USB\VID_C251&PID_1C05&MI_00\KVX7A001)", "ttyACM0", "KVX7 (ttyACM0)", "1-1.4",
                    "1-1.4", "Ulmora", "KVX7", "cdc_acm"),
        SysfsRecord(R"(USB\VID_C251&PID_1C05&MI_02\KVX7A001)", "ttyACM1", "KVX7 (ttyACM1)", "1-1.4",
                    "1-1.4", "Ulmora", "KVX7", "cdc_acm"),
        SysfsRecord(R"(USB\VID_C251&PID_1C05&MI_00\1-1.2)", "ttyACM2", "KVX7 (ttyACM2)", "1-1.2",
                    "1-1.2", "Ulmora", "KVX7", "cdc_acm"),
        SysfsRecord(R"(USB\VID_C251&PID_1C05&MI_02\1-1.2)", "ttyACM3", "KVX7 (ttyACM3)", "1-1.2",
                    "1-1.2", "Ulmora", "KVX7", "cdc_acm"),
        SysfsRecord(R"(USB\VID_C251&PID_1C05&MI_00\KVX7A003)", "ttyACM4", "KVX7 (ttyACM4)", "2-1",
                    "2-1", "Ulmora", "KVX7", "cdc_acm", true),
        SysfsRecord(R"(USB\VID_C251&PID_1C05&MI_02\KVX7A003)", "ttyACM5", "KVX7 (ttyACM5)", "2-1",
                    "2-1", "Ulmora", "KVX7", "cdc_acm"),
        SysfsRecord(R"(USB\VID_0403&PID_6001\A50285BI)", "ttyUSB0", "USB Serial Device (ttyUSB0)",
                    "1-1.3", "", "FTDI", "", "ftdi_sio"),
    };
    EXPECT_EQ(source.ListSerialPorts(), expected);

    std::vector<TPortItem> list;
    // The 2-1 unit is missing here because its command port is disabled, and the adapter because
    // only gpiAllPorts lists it.
    kvx::GetComPortInfo(source, list, kConnect);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Location, "1-1.4");
    EXPECT_EQ(list[0].Port1.Name, "ttyACM0");
    EXPECT_EQ(list[0].Port2.Name, "ttyACM1");
    EXPECT_EQ(list[0].Properties, kUnitProperties);
    EXPECT_EQ(list[1].Location, "1-1.2");
    EXPECT_EQ(list[1].Port1.No, 3);
    EXPECT_EQ(list[1].Port2.No, 4);

    // A de-authorised USB device disables all of its ports.
    tree.Attr(hub + "/1-1.4/authorized", "0");
    // GetComPortInfo rereads the tree on each call and replaces the earlier contents of list.
    kvx::GetComPortInfo(source, list, kConnect);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Location, "1-1.2");
}

TEST(SysfsDeviceSource, MissingTreeGivesNothing) {
    const kvxtest::TempDir tmp;
    // A missing root and an empty root both give no records rather than an error.
    EXPECT_TRUE(kvx::SysfsDeviceSource(tmp.path() + "/none").ListSerialPorts().empty());
    EXPECT_TRUE(kvx::SysfsDeviceSource(tmp.path()).ListSerialPorts().empty());
}

// Without hardware only the setting up and tearing down can be checked; it must be quiet and
// safe whether or not udev or netlink are there.
TEST(SysfsDeviceSource, NotificationsStartAndStop) {
    kvx::SysfsDeviceSource source;
    source.StartNotifications();
    // Starting twice and stopping twice must both be harmless.
    source.StartNotifications();
    QCoreApplication::processEvents();
    source.StopNotifications();
    source.StopNotifications();
    // The second start after a stop must work again.
    source.StartNotifications();  // left running: the destructor ends it
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------------------------------------
// The fixed source's notifications

struct Counts {
    // How many of each signal were seen.
    int arrived = 0;
    int removed = 0;
    bool offThread = false;  // a signal came on another thread than the source's
};

// Lambdas connected without a context object run on the thread that emits. Comparing that thread
// with the source's thread records a signal emitted from elsewhere.
void Count(FixedDeviceSource& source, Counts& counts) {
    QObject::connect(&source, &FixedDeviceSource::DeviceArrived, [&] {
        ++counts.arrived;
        counts.offThread |= QThread::currentThread() != source.thread();
    });
    QObject::connect(&source, &FixedDeviceSource::DeviceRemoved, [&] {
        ++counts.removed;
        counts.offThread |= QThread::currentThread() != source.thread();
    });
}

// Five rounds of event processing deliver any queued signals; a fixed count, not a wait on a
// condition.
void Settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

TEST(FixedDeviceSource, SignalsFromAnotherThreadArriveOnItsOwn) {
    FixedDeviceSource source;
    Counts counts;
    Count(source, counts);
    source.StartNotifications();

    // Arrive and Remove run on another thread. Right after join, no signal has run yet, because
    // they are queued to the source's thread.
    std::thread([&] {
        source.Arrive(FixedDeviceSource::UnitRecords(0, "1-1.4", "A"));
        source.Remove({"ttyACM1"});
    }).join();
    EXPECT_EQ(counts.arrived, 0) << "emitted on the calling thread";
    // The signals are seen only once the test thread processes events, and they must run on the
    // source's thread.
    ASSERT_TRUE(kvxtest::PumpUntil([&] { return counts.arrived == 1 && counts.removed == 1; }));
    EXPECT_FALSE(counts.offThread);
    // Two ports arrived and ttyACM1 was removed, so only ttyACM0 is left.
    const auto records = source.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].PortName, "ttyACM0");

    // On its own thread the signal comes at once.
    source.Arrive(FixedDeviceSource::UnitRecords(0, "1-1.4", "A"));
    EXPECT_EQ(counts.arrived, 2);
    EXPECT_EQ(source.Records().size(), 2u) << "an arriving port replaces its old record";
}

TEST(FixedDeviceSource, SilentWhileNotificationsAreOff) {
    FixedDeviceSource source;
    Counts counts;
    Count(source, counts);

    // With notifications off, records still change but no signal is emitted, from this thread or
    // another.
    source.Arrive(FixedDeviceSource::UnitRecords(0, "1-1.4", "A"));
    std::thread([&] { source.Remove({"ttyACM0"}); }).join();
    Settle();
    EXPECT_EQ(source.Records().size(), 1u);

    // A change queued before the stop is not delivered after it.
    source.StartNotifications();
    // The removal is queued from another thread while notifications are on, then dropped by the
    // stop before the event loop runs. The record change itself still happens.
    std::thread([&] { source.Remove({"ttyACM1"}); }).join();
    source.StopNotifications();
    Settle();
    EXPECT_EQ(counts.arrived, 0);
    EXPECT_EQ(counts.removed, 0);
    EXPECT_TRUE(source.Records().empty());
}

}  // namespace
