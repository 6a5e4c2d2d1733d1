// The configuration editor in the main window: showing and taking back records, the refusals and
// the question, the GNSS and MSD rules, the filters on real key presses and pastes, bad input.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QScrollArea>
#include <QTest>
#include <QToolTip>
#include <random>

#include "config/ConfigValues.h"
#include "config/EditorRules.h"
#include "config/EditorTable.h"
#include "config/ParamTable.h"
#include "config/UInt32SpinBox.h"
#include "support/ModalWatcher.h"
#include "support/PageInView.h"
#include "support/WindowTest.h"

namespace {

using kvx::TConfigData;
using kvx::TEditorControl;
using kvx::TEditorKind;

// Answers every message box with `button` and keeps the texts shown.
struct BoxAnswers {
    // Arms at once, so the first box that appears after construction is already answered.
    explicit BoxAnswers(QMessageBox::StandardButton button) : FButton(button) { Arm(); }
    // Each watcher answers one box: it records the text, clicks the button of type FButton, or
    // rejects a box that has no such button (for example an Ok-only box when Yes is wanted), then
    // schedules its own replacement.
    void Arm() {
        FWatcher = std::make_unique<kvxtest::ModalWatcher<QMessageBox>>([this](QMessageBox& box) {
            texts.push_back(box.text());
            if (QAbstractButton* b = box.button(FButton))
                b->click();
            else
                box.reject();
            // The watcher is replaced once its own call has returned; a re-arm still pending
            // when this helper goes dies with FRearm instead of reaching a freed helper.
            QTimer::singleShot(0, &FRearm, [this] { Arm(); });
        });
    }
    // The texts in the order the boxes came; the tests check how many there were and how each one
    // starts.
    QStringList texts;
    QMessageBox::StandardButton FButton;
    // A plain QObject used only as the context of the deferred re-arm. Members are destroyed in
    // reverse order, so FWatcher goes before FRearm.
    QObject FRearm;
    std::unique_ptr<kvxtest::ModalWatcher<QMessageBox>> FWatcher;
};

// Draws `length` characters uniformly from `alphabet`; a length of 0 gives an empty string. The
// alphabet must not be empty.
QString Pick(std::mt19937& rng, const QString& alphabet, int length) {
    QString text;
    for (int i = 0; i < length; ++i)
        text += alphabet[std::uniform_int_distribution<int>(0, alphabet.size() - 1)(rng)];
    return text;
}

// A record of random bytes in every field (what the editor never takes back must survive).
TConfigData RandomRecord(std::mt19937& rng) {
    // Every row of the parameter table is overwritten below, so no field keeps its initial value.
    TConfigData c;
    for (const kvx::TParamRow& row : kvx::ParamTable()) {
        if (row.IsText()) {
            // Text fields get random bytes of all values, so a field may hold no terminator and
            // may hold bytes above ASCII.
            auto field = std::get<std::span<quint8>>(kvx::FieldOf(row, c));
            for (quint8& b : field)
                b = static_cast<quint8>(rng());
        } else {
            // << binds tighter than ^, so this is (rng() << 16) ^ rng(): up to 48 bits, handed to
            // SetNumber for every numeric field whatever its width.
            kvx::SetNumber(row, c, static_cast<qint64>(rng()) << 16 ^ rng());
        }
    }
    return c;
}

// Writes a value the editor can show exactly into each field it takes back.
void RandomEditorValues(std::mt19937& rng, TConfigData& c) {
    // Inclusive on both ends; lo must not exceed hi, which the table test checks for each
    // control's min and max.
    const auto in = [&](qint64 lo, qint64 hi) {
        return std::uniform_int_distribution<qint64>(lo, hi)(rng);
    };
    const QString digits = QStringLiteral("0123456789");
    for (const TEditorControl& def : kvx::EditorControls()) {
        // Controls whose step is Shown are skipped here and in CopyEditorFields, so the record's
        // random value stays in those fields on both sides of the comparison.
        if (def.step == kvx::TEditorStep::Shown)
            continue;
        // Dereferenced without a check; EditorRulesTest asserts that every control's field is
        // found.
        const kvx::TParamRow& row = *kvx::FindField(def.field);
        // Fetches the span again on each call, from the same record `c`.
        const auto text = [&] { return std::get<std::span<quint8>>(kvx::FieldOf(row, c)); };
        switch (def.kind) {
            case TEditorKind::Check:
            case TEditorKind::Number:
            case TEditorKind::Unsigned32:
            case TEditorKind::GnssDatum:
            case TEditorKind::MsdVersion:
            case TEditorKind::Orientation:
            case TEditorKind::Bits:
                // Any value from min to max is shown exactly and taken back unchanged.
                kvx::SetNumber(row, c, in(def.min, def.max));
                break;
            // Writes nothing: the field keeps the random record's value.
            case TEditorKind::ShownNumber:
                break;
            case TEditorKind::Decimal:
                // Multiples of 100 from 0 to 65500: the thousandths that a one-decimal box shows
                // exactly, as 1400 shows as 1.4.
                kvx::SetNumber(row, c, in(0, 655) * 100);
                break;
            case TEditorKind::VehicleType:
                // Only 1 to 13, because index 0 brings the question and index -1 a refusal, which
                // would stop ControlsToConfig.
                kvx::SetNumber(row, c, in(1, 13));
                break;
            case TEditorKind::GnssRate:
                // Only the four rates the list holds; any other rate would come back as 1 (3 shows
                // index 0, which gives 1).
                kvx::SetNumber(row, c, std::array{1, 2, 5, 10}[static_cast<std::size_t>(in(0, 3))]);
                break;
            case TEditorKind::GnssSearchMode:
                // With firmware 0 both forms come back as themselves: 0 as a ticked Default, and
                // 0x90 | n because bit 7 is kept and GLONASS (bit 4) is always ticked.
                kvx::SetNumber(row, c, in(0, 1) == 0 ? 0 : 0x90 | in(0, 15));
                break;
            case TEditorKind::Vin:
                // The alphabet leaves out I, O and Q, which the VIN box drops, and the length is
                // the 17 the box holds.
                kvx::StrToVin(text(),
                              Pick(rng, QStringLiteral("0123456789ABCDEFGHJKLMNPRSTUVWXYZ"), 17));
                break;
            case TEditorKind::Text:
            case TEditorKind::EcallNumber:
                // Server addresses get up to 23 characters, the box's length. Other texts get an
                // optional + and at most 16 digits, so at most 17 characters, the phone boxes'
                // length.
                if (def.filter == kvx::TInputFilter::ServerAddress)
                    kvx::StrToCharArray(text(), Pick(rng, QStringLiteral("0123456789.:abcxyz-"),
                                                     static_cast<int>(in(0, 23))));
                else
                    kvx::StrToCharArray(text(), (in(0, 1) ? QStringLiteral("+") : QString()) +
                                                    Pick(rng, digits, static_cast<int>(in(0, 16))));
                break;
        }
    }
}

// Copies the fields the editor takes back from `from` into `to`.
void CopyEditorFields(const TConfigData& from, TConfigData& to) {
    // The source is copied, since FieldOf is only given non-const records in this file.
    TConfigData source = from;
    for (const TEditorControl& def : kvx::EditorControls()) {
        if (def.step == kvx::TEditorStep::Shown)
            continue;
        const kvx::TParamRow& row = *kvx::FindField(def.field);
        if (row.IsText()) {
            auto src = std::get<std::span<quint8>>(kvx::FieldOf(row, source));
            auto dst = std::get<std::span<quint8>>(kvx::FieldOf(row, to));
            // Copies every byte of the array, so the comparison also covers the bytes after the
            // text.
            std::copy(src.begin(), src.end(), dst.begin());
        } else {
            kvx::SetNumber(row, to, kvx::NumberOf(row, source));
        }
    }
}

class EditorWindowTest : public kvxtest::WindowTest {
protected:
    // Uses EXPECT rather than ASSERT, so a missing name records a failure and the null pointer is
    // still returned.
    template <class T>
    T* Find(const char* name) {
        T* widget = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // A record that the editor accepts without a question.
    TConfigData Valid() {
        // The defaults plus a VIN and a type, the two fields whose absence brings the question.
        TConfigData c;
        kvx::SetDefaultConfig(c);
        kvx::StrToVin(c.vehicle_vin, u"XTA21099012345678");
        c.vehicle_type = 1;
        return c;
    }
};

// The seed is random on each run and shown in the trace, so a failing round can be run again with
// the same seed.
TEST_F(EditorWindowTest, ShownRecordsComeBackFieldForField) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    for (int round = 0; round < 300; ++round) {
        TConfigData shown = RandomRecord(rng);
        RandomEditorValues(rng, shown);
        ASSERT_TRUE(form->ConfigToControls(shown));
        // `back` starts as a different random record, so fields the editor does not take back must
        // keep back's own bytes, while every editor field must equal `shown`.
        TConfigData back = RandomRecord(rng);
        TConfigData expected = back;
        CopyEditorFields(shown, expected);
        ASSERT_TRUE(form->ControlsToConfig(back)) << "round " << round;
        ASSERT_TRUE(back == expected) << "round " << round;
    }
}

// The first checks run before any ConfigToControls, so they read what the form shows when it is
// created.
TEST_F(EditorWindowTest, DefaultsShowTheirResetValuesAndComeBack) {
    TConfigData defaults;
    kvx::SetDefaultConfig(defaults);
    EXPECT_EQ(Find<QSpinBox>("edtECallDialDuration")->value(), 5);
    EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>("edtASI15Treshold")->value(), 1.4);
    EXPECT_EQ(Find<QLineEdit>("edtEcallNumber")->text(), QStringLiteral("112"));
    EXPECT_EQ(Find<QComboBox>("cbMSDFormatVersion")->currentIndex(), 2);
    EXPECT_EQ(form->FEditor.FUnitOrientation, 1);
    EXPECT_EQ(Find<QLineEdit>("edtVehicleVIN")->maxLength(), 17);
    EXPECT_EQ(Find<QLineEdit>("edtEGTSServerAddress")->maxLength(), 23);
    // Armed before ControlsToConfig, because the question is shown from inside that call.
    BoxAnswers yes(QMessageBox::Yes);
    TConfigData back = defaults;
    ASSERT_TRUE(form->ControlsToConfig(back));
    // No VIN and no type: the question comes, Yes keeps them empty.
    ASSERT_EQ(yes.texts.size(), 1);
    EXPECT_TRUE(yes.texts[0].startsWith(QStringLiteral("Не указаны VIN код и тип")));
    defaults.gnss_search_mode = 0;  // 19 with bit 7 clear is "Default": taken back as 0
    EXPECT_TRUE(back == defaults);
}

// ControlsToConfig writes in steps and stops at the first refusal or at a No. Each case checks one
// field per step: radio mute delay (step 1), vehicle type (3), the diesel bit and unit ID (5),
// auto-answer time (7). This shows what an early stop leaves written.
TEST_F(EditorWindowTest, RefusalsAndTheQuestionLeaveEarlierStepsWritten) {
    const struct {
        const char* name;
        const char16_t* vin;
        int type;
        const char16_t* ecall;
        bool bypassFilter;
        QMessageBox::StandardButton answer;
        bool result;
        const char* message;  // start of the one box shown; empty: none
        int reached;          // 1 step 1, 2 VIN, 3 type, 5 after the question, 7 all
    } cases[] = {
        {"valid", u"XTA21099012345678", 1, u"112", false, QMessageBox::Yes, true, "", 7},
        {"lower case", u"xta21099012345678", 1, u"112", false, QMessageBox::Yes, true, "", 7},
        {"16 characters", u"XTA2109901234567", 1, u"112", false, QMessageBox::Yes, false,
         "Неверная длина VIN кода (должно быть 17 символов)\r\nXTA2109901234567", 1},
        {"18 characters", u"XTA210990123456789", 1, u"112", false, QMessageBox::Yes, false,
         "Неверная длина VIN кода", 1},
        // The box drops I, O and Q, so such a VIN comes back too short.
        {"with O", u"XTA21099O12345678", 1, u"112", false, QMessageBox::Yes, false,
         "Неверная длина VIN кода (должно быть 17 символов)\r\nXTA2109912345678", 1},
        {"with I unfiltered", u"XTA21099I12345678", 1, u"112", true, QMessageBox::Yes, false,
         "Неверный формат VIN кода\r\nXTA21099I12345678", 1},
        {"no type", u"XTA21099012345678", -1, u"112", false, QMessageBox::Yes, false,
         "Пожалуйста укажите тип транспортного средства", 2},
        {"VIN missing, Yes", u"", 1, u"112", false, QMessageBox::Yes, true,
         "Не указан VIN код!\r\nБез указания", 7},
        {"type missing, No", u"XTA21099012345678", 0, u"112", false, QMessageBox::No, false,
         "Не указан тип транспортного средства!", 3},
        {"both missing, No", u"", 0, u"112", false, QMessageBox::No, false,
         "Не указаны VIN код и тип транспортного средства!", 3},
        {"both missing, Yes", u"", 0, u"112", false, QMessageBox::Yes, true,
         "Не указаны VIN код и тип транспортного средства!\r\nБез указания данных параметров "
         "устройство будет работать в пассивном режиме.\r\n\r\nВы хотите продолжить?",
         7},
        {"emergency number too long", u"XTA21099012345678", 1, u"123456789012345678", true,
         QMessageBox::Yes, false, "Указан неверный телефонный номер\r\n123456789012345678", 5},
        {"emergency number above 255", u"XTA21099012345678", 1, u"11\u0662", true, QMessageBox::Yes,
         false, "Указан неверный телефонный номер", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(form->ConfigToControls(Valid()));
        Find<QSpinBox>("edtRadioMuteDelay")->setValue(1234);     // step 1
        Find<QCheckBox>("chkEnergyDiesel")->setChecked(true);    // step 5
        form->FEditor.edtEGTSUnitID->setValue(4000000000LL);     // step 5
        Find<QSpinBox>("edtECallAutoAnswerTime")->setValue(77);  // step 7
        {
            std::optional<QSignalBlocker> block;
            if (c.bypassFilter)
                block.emplace(form->FEditor.edtVehicleVIN);
            // Raised to 32 so that the 18-character VIN is not cut at 17 before it reaches the
            // length check; it is set back after each case.
            form->FEditor.edtVehicleVIN->setMaxLength(32);
            form->FEditor.edtVehicleVIN->setText(QString::fromUtf16(c.vin));
        }
        // Index -1 means no selection and is refused; index 0 means a missing type and brings the
        // question.
        form->FEditor.cbVehicleType->setCurrentIndex(c.type);
        {
            // Always blocked, so the 18-digit number and the non-Latin-1 digit U+0662 reach the
            // number check instead of being filtered.
            const QSignalBlocker block(form->FEditor.edtEcallNumber);
            form->FEditor.edtEcallNumber->setMaxLength(32);
            form->FEditor.edtEcallNumber->setText(QString::fromUtf16(c.ecall));
        }
        TConfigData record;
        // A fresh default record for each case; `before` keeps it, to compare against fields in
        // steps that were not reached.
        kvx::SetDefaultConfig(record);
        const TConfigData before = record;
        BoxAnswers answers(c.answer);
        EXPECT_EQ(form->ControlsToConfig(record), c.result);
        if (c.message[0] == '\0') {
            EXPECT_TRUE(answers.texts.isEmpty());
        } else {
            ASSERT_EQ(answers.texts.size(), 1);
            EXPECT_TRUE(answers.texts[0].startsWith(QString::fromUtf8(c.message)))
                << answers.texts[0].toStdString();
        }
        // Written in every case, since step 1 comes before every refusal.
        EXPECT_EQ(record.radio_mute_delay, 1234);
        // A type of -1 only occurs with reached 2, so the cast only sees 0 or more. For example,
        // "type missing, No" reaches 3 and writes type 0.
        EXPECT_EQ(record.vehicle_type,
                  c.reached >= 3 ? static_cast<quint32>(std::max(c.type, 0)) : before.vehicle_type);
        // 2 is the bit the diesel box writes; the default record holds 0 in this field.
        EXPECT_EQ(record.vehicle_propulsion_storage_type, c.reached >= 5 ? 2U : 0U);
        EXPECT_EQ(record.unit_id, c.reached >= 5 ? 4000000000U : 0U);
        EXPECT_EQ(record.call_auto_answer_time, c.reached >= 7 ? 77 : before.call_auto_answer_time);
        // Sets back the 17-character limit of both boxes before the next case.
        form->FEditor.edtVehicleVIN->setMaxLength(17);
        form->FEditor.edtEcallNumber->setMaxLength(17);
    }
}

// Sets FFWCurrenVersion by hand and applies the rule directly, so no unit is needed. For example,
// old firmware with stored 0 shows only GLONASS ticked and takes back 16.
TEST_F(EditorWindowTest, GnssSearchModeByFirmware) {
    const struct {
        quint32 firmware;
        quint16 stored;
        bool defaultEnabled;
        bool defaultTicked;
        bool boxesEnabled;
        quint16 back;
    } cases[] = {
        {0, 19, true, true, false, 0},          {0x010002BB, 19, false, true, true, 19},
        {0x010002BC, 19, true, true, false, 0}, {0x01020003, 0x93, true, false, true, 0x93},
        {0x010002BB, 0, false, true, true, 16}, {0, 0x81, true, false, true, 0x91},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firmware << " " << c.stored);
        form->FFWCurrenVersion = c.firmware;
        form->ApplyGnssSearchModeRule();
        TConfigData shown = Valid();
        shown.gnss_search_mode = c.stored;
        ASSERT_TRUE(form->ConfigToControls(shown));
        const kvx::EditorPart& e = form->FEditor;
        EXPECT_EQ(e.chkGnssSearchModeDefault->isEnabled(), c.defaultEnabled);
        EXPECT_EQ(e.chkGnssSearchModeDefault->isChecked(), c.defaultTicked);
        EXPECT_EQ(e.chkGPS->isEnabled(), c.boxesEnabled);
        // In every case GLONASS stays disabled and ticked.
        EXPECT_FALSE(e.chkGLONASS->isEnabled());
        EXPECT_TRUE(e.chkGLONASS->isChecked());
        TConfigData back = shown;
        ASSERT_TRUE(form->ControlsToConfig(back));
        EXPECT_EQ(back.gnss_search_mode, c.back);
    }
    // Unticking "Default" by hand frees the four boxes and resets their ticks.
    form->FFWCurrenVersion = 0;
    ASSERT_TRUE(form->ConfigToControls(Valid()));
    // A real click rather than setChecked, so the box's handlers run as they do for a user.
    form->FEditor.chkGnssSearchModeDefault->click();
    EXPECT_FALSE(form->FEditor.chkGnssSearchModeDefault->isChecked());
    EXPECT_TRUE(form->FEditor.chkQZSS->isEnabled());
    TConfigData back = Valid();
    ASSERT_TRUE(form->ControlsToConfig(back));
    // Unticked Default sets bit 7, and the reset ticks give 19, so 0x80 | 19 = 0x93.
    EXPECT_EQ(back.gnss_search_mode, 0x93);
}

// MSD version 1 disables the Other box but keeps its tick, and the disabled box still takes back
// 64. Choosing index 0 enables it again.
TEST_F(EditorWindowTest, MsdVersionOneDisablesOtherFuelButKeepsItsTick) {
    TConfigData shown = Valid();
    shown.vehicle_propulsion_storage_type = 64;
    shown.ecall_msd_version = 1;
    ASSERT_TRUE(form->ConfigToControls(shown));
    EXPECT_FALSE(form->FEditor.chkEnergyOther->isEnabled());
    EXPECT_TRUE(form->FEditor.chkEnergyOther->isChecked());
    TConfigData back = shown;
    ASSERT_TRUE(form->ControlsToConfig(back));
    EXPECT_EQ(back.vehicle_propulsion_storage_type, 64U);
    form->FEditor.cbMSDFormatVersion->setCurrentIndex(0);
    EXPECT_TRUE(form->FEditor.chkEnergyOther->isEnabled());
}

// Text bytes all 0xFF and numbers all bits set, so every control must clamp the value into its
// range or drop it.
TEST_F(EditorWindowTest, OutOfRangeRecordShowsClampedValues) {
    TConfigData wild;
    for (const kvx::TParamRow& row : kvx::ParamTable()) {
        if (row.IsText()) {
            auto field = std::get<std::span<quint8>>(kvx::FieldOf(row, wild));
            std::fill(field.begin(), field.end(), quint8{0xFF});  // no NUL at all
        } else {
            kvx::SetNumber(row, wild, -1);  // every bit set
        }
    }
    // Set after the loop so this signed field holds -5; its box shows 0, the bottom of its range.
    wild.Accl_Cal_X = -5;
    ASSERT_TRUE(form->ConfigToControls(wild));
    // 200 is the top of this box's range.
    EXPECT_EQ(Find<QSpinBox>("edtECallAutoDialAttempts")->value(), 200);
    EXPECT_EQ(Find<QSpinBox>("edtAcclCalX")->value(), 0);
    EXPECT_EQ(Find<QSpinBox>("edtAcclCalY")->value(), 0);  // -1 as a signed field
    // 23 is the last of the 24 orientation items.
    EXPECT_EQ(form->FEditor.FUnitOrientation, 23);
    EXPECT_EQ(form->FEditor.cbVehicleType->currentIndex(), -1);
    // As in the rules test, a rate outside the list shows index 0.
    EXPECT_EQ(form->FEditor.cbGNSSDataRate->currentIndex(), 0);
    // The all-ones datum lands on index 2.
    EXPECT_EQ(form->FEditor.cbGNSSDatum->currentIndex(), 2);
    // The unsigned box shows the full all-ones value, 4294967295.
    EXPECT_EQ(form->FEditor.edtEGTSUnitID->value(), 4294967295U);
    // Code 255 is no VIN character: the box drops it.
    EXPECT_TRUE(form->FEditor.edtVehicleVIN->text().isEmpty());
    // Answers the refusal box that the missing vehicle type brings.
    BoxAnswers ok(QMessageBox::Ok);
    TConfigData back = wild;
    EXPECT_FALSE(form->ControlsToConfig(back));  // no vehicle type selected
    // The refusal leaves this field as the record had it.
    EXPECT_EQ(back.Accl_Cal_X, -5);
}

TEST_F(EditorWindowTest, FiltersOnKeysAndPastes) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Each case starts a box with `start` and the caret at `caret`, then types `keys` or pastes
    // `paste` (the megabyte when null). It then checks the text, the caret and whether the refusal
    // tip is up.
    const struct {
        const char* box;
        const char16_t* start;
        int caret;
        const char* keys;  // typed one by one; empty: paste `paste`
        const char16_t* paste;
        const char16_t* text;
        int newCaret;
        bool tip;
    } cases[] = {
        {"edtEcallNumber", u"", 0, "+", nullptr, u"+", 1, false},
        {"edtEcallNumber", u"+7", 1, "+", nullptr, u"+7", 1, true},
        {"edtEcallNumber", u"12", 1, "+", nullptr, u"12", 1, false},
        // The box takes at most 17 characters of a paste; outer spaces put the caret at the end.
        {"edtMSDSMSPhoneNumber", u"", 0, "", u" +7 (900) 123-45 ", u"+790012345", 10, false},
        {"edtECallTestNumber", u"12", 2, "", u"a3", u"123", 2, false},
        {"edtVehicleVIN", u"", 0, "q", nullptr, u"", 0, true},
        {"edtVehicleVIN", u"", 0, "b", nullptr, u"B", 1, false},
        {"edtVehicleVIN", u"", 0, "", u"oil 7", u"L7", 1, false},
        {"edtEGTSServerAddress", u"", 0, "a", nullptr, u"", 0, true},
        {"edtEGTSServerAddress", u"", 0, "", u" my\"host':7001 ", u"myhost:7001", 11, false},
        // What the box drops takes no room: the text is cleaned before it is cut to the box's
        // length.
        {"edtVehicleVIN", u"", 0, "", u" xta21700080123456", u"XTA21700080123456", 17, false},
        {"edtVehicleVIN", u"", 0, "", u"xta21700080123456789", u"XTA21700080123456", 17, false},
        {"edtVehicleVIN", u"XTA", 3, "", u" 21700080 12345 67 ", u"XTA21700080123456", 17, false},
        {"edtEcallNumber", u"", 0, "", u"+7 (912) 345-67-89", u"+79123456789", 11, false},
        {"edtEGTSServerAddress", u"", 0, "", u"  \"192.168.100.200:50001\"  ",
         u"192.168.100.200:50001", 21, false},
        // A megabyte, control characters and text above Latin-1 leave what the box may hold.
        {"edtEGTSServerAddress", u"", 0, "", nullptr, u"11111111111111111111111", 23, false},
        {"edtVehicleVIN", u"", 0, "",
         u"\u0416\u0416x\x01\x02"
         "7",
         u"X7", 1, false},
    };
    // 1048576 '1's followed by a '9'; the box keeps only its first 23 characters, so the 9 never
    // reaches it.
    const QString megabyte = QString(1 << 20, u'1') + QStringLiteral("9");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " " << c.keys);
        auto* edit = Find<QLineEdit>(c.box);
        edit->setText(QString::fromUtf16(c.start));
        edit->setCursorPosition(c.caret);
        edit->setFocus();
        // The tip from the last case is hidden and awaited, so the check below sees only a tip
        // that this key or paste raised.
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        if (c.keys[0] != '\0') {
            QTest::keyClicks(edit, QLatin1String(c.keys));
        } else {
            QApplication::clipboard()->setText(c.paste != nullptr ? QString::fromUtf16(c.paste)
                                                                  : megabyte);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(edit->text(), QString::fromUtf16(c.text));
        EXPECT_EQ(edit->cursorPosition(), c.newCaret);
        EXPECT_EQ(QToolTip::isVisible(), c.tip);
        if (c.tip) {
            EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Неприемлемый символ")));
        }
    }
    // Enter and Escape are refused with the tip as well.
    auto* vin = Find<QLineEdit>("edtVehicleVIN");
    // Keys that the filters refuse: each must raise the tip again.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        QTest::keyClick(vin, key);
        EXPECT_TRUE(QToolTip::isVisible());
    }
    // The record is unharmed and the editor still answers.
    TConfigData back = Valid();
    // A valid VIN and type are set so that ControlsToConfig gets past the VIN and type checks.
    form->FEditor.edtVehicleVIN->setText(QStringLiteral("XTA21099012345678"));
    form->FEditor.cbVehicleType->setCurrentIndex(1);
    EXPECT_TRUE(form->ControlsToConfig(back));
    // The 23 ones left by the megabyte paste are taken back into the server address.
    EXPECT_EQ(kvx::CharArrayToStr(back.server_address), QString(23, u'1'));
}

// The pages whose tabs are hidden are never shown by the window: their groups ask it for no room
// (the window is laid out without measuring them) until their page is shown, and then stand in
// place at once, before anything is painted or clicked.
TEST_F(EditorWindowTest, HiddenPagesAreLaidOutOnlyWhenShown) {
    // The form is shown first, so any room the hidden pages took would show in the layout.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (QWidget* page : {form->tsERACommon, form->tsERAAccidentReg, form->tsERAMSD, form->tsERASMS,
                          form->tsERATestAndService, form->tsERAGNSS, form->tsSound}) {
        SCOPED_TRACE(page->objectName().toStdString());
        auto* group = page->findChild<QGroupBox*>();
        ASSERT_NE(group, nullptr);
        // Before its page is in view, the group is hidden relative to the page.
        EXPECT_FALSE(group->isVisibleTo(page));
        const kvxtest::PageInView inView(page);
        EXPECT_TRUE(group->isVisible());
        // Checked straight after PageInView with no wait, so the group must get its size at once.
        EXPECT_FALSE(group->geometry().isEmpty());
        // Within the sheet that the page scrolls, where it has one.
        const auto* scroll = page->findChild<QScrollArea*>();
        const QWidget* sheet = scroll != nullptr ? scroll->widget() : page;
        // The group's bottom-right corner lies inside the sheet, so the group fits without being
        // cut off.
        EXPECT_TRUE(sheet->rect().contains(group->mapTo(sheet, group->rect().bottomRight())));
    }
}

// Tab and Shift+Tab take the focus out of the filtered boxes as out of any other box, without
// the balloon that a refused character brings.
TEST_F(EditorWindowTest, TabAndShiftTabLeaveTheFilteredBoxes) {
    // The window is activated and awaited, because the focus checks below need an active window.
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const struct {
        const char* box;
        QWidget* page;
    } boxes[] = {
        {"edtVehicleVIN", form->tsModem},
        {"edtMSDSMSPhoneNumber", form->tsERASMS},
        {"edtEcallNumber", form->tsERASMS},
        {"edtEGTSServerAddress", form->tsERASMS},
        {"edtECallTestNumber", form->tsERATestAndService},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.box);
        const kvxtest::PageInView inView(b.page);
        auto* edit = Find<QLineEdit>(b.box);
        const QString text = edit->text();
        // A mouse click gives the box focus as a user would.
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        ASSERT_EQ(QApplication::focusWidget(), edit);
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));

        // Tab moves focus out of the box; the next check makes sure it stays inside the form.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), edit);
        EXPECT_TRUE(form->isAncestorOf(QApplication::focusWidget()));
        // Shift+Tab comes back to the box, and a second Shift+Tab goes past it to the widget
        // before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_NE(QApplication::focusWidget(), edit);
        EXPECT_TRUE(form->isAncestorOf(QApplication::focusWidget()));
        // Leaving with Tab or Shift+Tab raises no tip and writes no character into the box.
        EXPECT_FALSE(QToolTip::isVisible());
        EXPECT_EQ(edit->text(), text);
    }
}

// A paste chosen from the box's context menu is cleaned before it is cut, as Ctrl+V's is; the
// menu's Undo, the box's only one (Ctrl+Z is refused), takes back what was typed.
TEST_F(EditorWindowTest, PasteFromTheContextMenuIsCleanedBeforeItIsCut) {
    // The window is activated and awaited so that the mouse click gives the box focus and the
    // popup menu can become the active popup.
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto* vin = form->FEditor.edtVehicleVIN;
    vin->clear();
    QTest::mouseClick(vin, Qt::LeftButton, {}, vin->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), vin);
    const QPoint at = vin->rect().center();
    // Opens the box's menu and finds the action whose text, in the interface language through
    // Qt's own catalogue, begins with `text`.
    QMenu* menu = nullptr;
    // Sends the context-menu event directly to the box, waits until a QMenu is the active popup,
    // and returns the last action whose text starts with the translated `text`; it returns null if
    // no menu appears.
    const auto menuAction = [&](const char* text) -> QAction* {
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, vin->mapToGlobal(at));
        QApplication::sendEvent(vin, &menuEvent);
        menu = nullptr;
        if (!QTest::qWaitFor([&] {
                return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr;
            }))
            return nullptr;
        // The action texts may carry a shortcut after the label, so they are matched with
        // startsWith.
        const QString wanted = QCoreApplication::translate("QLineEdit", text);
        QAction* found = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith(wanted))
                found = action;
        }
        return found;
    };

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("XTA"));
    ASSERT_EQ(vin->text(), QStringLiteral("XTA"));
    QAction* undo = menuAction("&Undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    // Clicks the middle of the action's rectangle, as a user picking it from the menu would.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(undo).center());
    EXPECT_EQ(vin->text(), QString());
    // Waits for the menu to close before the next one is opened.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));

    // Lower case with a leading space: the paste must be uppercased and cleaned before the
    // 17-character cut.
    QApplication::clipboard()->setText(QStringLiteral(" xta21700080123456"));
    QAction* paste = menuAction("&Paste");
    ASSERT_NE(paste, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
    EXPECT_EQ(vin->text(), QStringLiteral("XTA21700080123456"));
    // Once the menu is gone the box holds no more than before.
    EXPECT_TRUE(QTest::qWaitFor([&] { return vin->maxLength() == 17; }));
}

// A quote in the stored address is dropped when shown, and the cleaned text is what comes back.
TEST_F(EditorWindowTest, ProgramTextPassesTheFilters) {
    TConfigData shown = Valid();
    kvx::StrToCharArray(shown.server_address, u"1.2.3.4:\"80");
    ASSERT_TRUE(form->ConfigToControls(shown));
    EXPECT_EQ(form->FEditor.edtEGTSServerAddress->text(), QStringLiteral("1.2.3.4:80"));
    TConfigData back = shown;
    ASSERT_TRUE(form->ControlsToConfig(back));
    EXPECT_EQ(kvx::CharArrayToStr(back.server_address), QStringLiteral("1.2.3.4:80"));
}

// The unit ID box must cover 0 to 4294967295, beyond the signed int range of a plain QSpinBox.
TEST_F(EditorWindowTest, UnitIdBoxHoldsTheWholeUnsignedRange) {
    kvx::TUInt32SpinBox* box = form->FEditor.edtEGTSUnitID;
    box->setValue(4294967295LL);
    EXPECT_EQ(box->value(), 4294967295U);
    // Stepping up at the maximum stays at the maximum.
    box->stepBy(1);
    EXPECT_EQ(box->value(), 4294967295U);
    // A negative value clamps to 0.
    box->setValue(-3);
    EXPECT_EQ(box->value(), 0U);
    box->setFocus();
    // Selecting everything first makes the typed digits replace the old value.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("3000000000"));
    // Up steps by one from the typed value: 3000000000 becomes 3000000001.
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->value(), 3000000001U);
    // Beyond the range it is kept as typed until taken; what is no number is refused.
    int pos = 0;
    QString over = QStringLiteral("4294967296");
    // One past the maximum is Intermediate, so the typed text stays in the box; letters are
    // Invalid and are refused.
    EXPECT_EQ(box->validate(over, pos), QValidator::Intermediate);
    QString letters = QStringLiteral("12a");
    EXPECT_EQ(box->validate(letters, pos), QValidator::Invalid);
}

}  // namespace

namespace {

// Sets the selections by hand, applies the language, and checks that each list keeps its index
// while its texts are set again.
TEST_F(EditorWindowTest, ApplyingTheLanguageKeepsListSelections) {
    form->FEditor.cbVehicleType->setCurrentIndex(5);
    form->FEditor.cbMSDFormatVersion->setCurrentIndex(1);
    form->FEditor.cbGNSSDatum->setCurrentIndex(2);
    form->FEditor.chkEnergyOther->setEnabled(true);
    form->ApplyLanguage();
    EXPECT_EQ(form->FEditor.cbVehicleType->currentIndex(), 5);
    EXPECT_EQ(form->FEditor.cbVehicleType->itemText(5),
              QStringLiteral("Тяжелая грузовая машина (Class N2)"));
    EXPECT_EQ(form->FEditor.cbMSDFormatVersion->currentIndex(), 1);
    // Index 1 is MSD version 1, so applying the language applies that rule again and disables the
    // Other box that the test had enabled by hand.
    EXPECT_FALSE(form->FEditor.chkEnergyOther->isEnabled());
    // Index 2 of the datum list reads PZ-90.
    EXPECT_EQ(form->FEditor.cbGNSSDatum->currentText(), QStringLiteral("PZ-90"));
    // Labels, groups and hints carry their built-in texts.
    EXPECT_EQ(Find<QLineEdit>("edtVehicleVIN")->toolTip().left(18),
              QStringLiteral("Идентификационный "));
    // The Default box and the VIN hint show their built-in texts after the language is applied.
    EXPECT_EQ(Find<QCheckBox>("chkGnssSearchModeDefault")->text(), QStringLiteral("По умолчанию"));
}

}  // namespace
