// The editor's rules that need no window: the GNSS search mode, the scaled and listed fields,
// and the editor's tables against the record's parameter table.
#include <gtest/gtest.h>

#include <QStringList>
#include <set>
#include <string>

#include "config/EditorRules.h"
#include "config/EditorTable.h"
#include "config/ParamTable.h"

namespace {

using namespace kvx;

constexpr quint32 kOld = 0x010002BB;    // 1.0.699
constexpr quint32 kFirst = 0x010002BC;  // 1.0.700
constexpr quint32 kNewer = 0x01010000;  // 1.1.0

TEST(GnssSearchModeRule, ShownAndTakenBackByFirmware) {
    const struct {
        quint16 stored;
        quint32 firmware;
        bool defaultTicked;
        quint16 ticks;
        quint16 takenBack;
    } cases[] = {
        // The built-in default 19 has bit 7 clear: "Default" with current firmware.
        {19, 0, true, kGnssResetTicks, 0},
        {19, kFirst, true, kGnssResetTicks, 0},
        {19, kNewer, true, kGnssResetTicks, 0},
        {19, kOld, true, 19, 19},
        {0, 0, true, kGnssResetTicks, 0},
        {0, kOld, true, kGnssGlonass, kGnssGlonass},
        {0x93, 0, false, 19, 0x93},
        {0x93, kFirst, false, 19, 0x93},
        {0x93, kOld, false, 19, 19},
        // GLONASS is always ticked, whatever bit 4 holds.
        {0x81, 0, false, kGnssGps | kGnssGlonass, 0x91},
        {0x8C, kNewer, false, kGnssBeidou | kGnssQzss | kGnssGlonass, 0x9C},
        {0xFFFF, 0, false, 31, 0x9F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.stored << " firmware " << c.firmware);
        const TGnssShown shown = ShowGnssSearchMode(c.stored, c.firmware);
        EXPECT_EQ(shown.defaultTicked, c.defaultTicked);
        EXPECT_EQ(shown.ticks, c.ticks);
        EXPECT_EQ(TakeGnssSearchMode(GnssDefaultAvailable(c.firmware), shown.defaultTicked,
                                     shown.ticks, c.firmware),
                  c.takenBack);
    }
    // The Default box's enabled state decides, not the version: a failed identification forgets
    // the version and leaves the box disabled.
    EXPECT_EQ(TakeGnssSearchMode(false, true, kGnssResetTicks, 0), kGnssResetTicks);
    EXPECT_EQ(TakeGnssSearchMode(false, false, kGnssGlonass | kGnssQzss, kNewer),
              kGnssGlonass | kGnssQzss);
    EXPECT_EQ(TakeGnssSearchMode(true, true, kGnssResetTicks, kOld), 0);
    // Enabled and unticked: the reset ticks still give 0 while old firmware is identified.
    EXPECT_EQ(TakeGnssSearchMode(true, false, kGnssResetTicks, kOld), 0);
    EXPECT_TRUE(GnssDefaultAvailable(0));
    EXPECT_FALSE(GnssDefaultAvailable(kOld));
    EXPECT_TRUE(GnssDefaultAvailable(kFirst));
}

TEST(EditorConversions, ImpactThresholdTakenBackWithoutRoundingLoss) {
    EXPECT_DOUBLE_EQ(Asi15ToBox(1450), 1.4);
    EXPECT_DOUBLE_EQ(Asi15ToBox(99), 0.0);
    EXPECT_EQ(Asi15FromBox(1.4), 1400);
    // Every tenth the box can show comes back as exactly its thousandths; floating point with
    // truncation gave 32299 for 32.3.
    for (int tenths = 0; tenths <= 655; ++tenths) {
        const double box = tenths * 0.1;
        ASSERT_EQ(Asi15FromBox(box), tenths * 100) << box;
        ASSERT_EQ(Asi15FromBox(Asi15ToBox(static_cast<quint16>(tenths * 100))), tenths * 100);
    }
    EXPECT_EQ(Asi15FromBox(65.535), 65500);
    EXPECT_EQ(Asi15FromBox(-1.0), 0);
    EXPECT_EQ(Asi15FromBox(1e30), 65535);
}

TEST(EditorConversions, ListsMapTheirValues) {
    const struct {
        quint16 rate;
        int index;
        quint16 back;
    } rates[] = {{1, 0, 1}, {2, 1, 2}, {5, 2, 5}, {10, 3, 10}, {3, 0, 1}, {0, 0, 1}, {65535, 0, 1}};
    for (const auto& r : rates) {
        EXPECT_EQ(GnssRateToIndex(r.rate), r.index) << r.rate;
        EXPECT_EQ(GnssRateFromIndex(r.index), r.back) << r.rate;
    }
    EXPECT_EQ(GnssRateFromIndex(-1), 1);
    EXPECT_EQ(MsdVersionToIndex(2, 3), 2);
    EXPECT_EQ(MsdVersionToIndex(200, 3), 2);
    EXPECT_EQ(MsdVersionToIndex(2, 2), 0);  // a list short of the item shows the default
    EXPECT_EQ(MsdVersionFromIndex(-1, 3), 0);
    EXPECT_EQ(MsdVersionFromIndex(7, 3), 2);
}

TEST(EditorTable, EveryRowNamesAFieldAndFitsItsWidth) {
    std::set<std::string> names;
    for (const TEditorControl& c : EditorControls()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(names.insert(c.name).second) << "objectName used twice";
        const TParamRow* row = FindField(c.field);
        ASSERT_NE(row, nullptr);
        if (row->IsText()) {
            EXPECT_LT(c.max, row->textSize);
            continue;
        }
        EXPECT_LE(c.min, c.max);
        const qint64 widest = row->kind == TFieldKind::U8    ? 255
                              : row->kind == TFieldKind::U16 ? 65535
                                                             : 4294967295LL;
        EXPECT_LE(c.max, widest);
        EXPECT_GE(c.reset, c.min);
        EXPECT_LE(c.reset, c.max);
    }
    for (const TEditorGroup& g : EditorGroups()) {
        for (const auto& name : QString::fromLatin1(g.controls.data(), g.controls.size())
                                    .split(u',', Qt::SkipEmptyParts))
            EXPECT_NE(FindEditorControl(name.toStdString()), nullptr) << name.toStdString();
    }
    EXPECT_EQ(OrientationItems().size(), 24U);
}

}  // namespace
