// The wheel as a fitter turns it on a netbook's screen (and a laptop's): it scrolls the page under
// the pointer wherever the pointer is on it, and a list box or number box changes its value by
// the wheel only once it has the keyboard focus. Without the focus it leaves its value alone and
// the page scrolls, so a Write sends what was read. Text views scroll under the pointer whatever
// has the focus.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "config/NumberBox.h"
#include "config/UInt32SpinBox.h"
#include "support/ConnectedWindowTest.h"
#include "support/ModalWatcher.h"
#include "support/OffscreenDesktop.h"
#include "support/PageInView.h"
#include "support/Screenshot.h"
#include "support/UnitRig.h"
#include "support/Wheel.h"
#include "support/WindowClicks.h"
#include "support/Worker.h"

using namespace std::chrono_literals;

namespace {

const bool kSmallScreens = kvxtest::UseOffscreenDesktop(KVX_SMALL_SCREENS);

bool IsValueControl(const QWidget& w) {
    return qobject_cast<const QComboBox*>(&w) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&w) != nullptr ||
           (qobject_cast<const QAbstractSlider*>(&w) != nullptr &&
            qobject_cast<const QScrollBar*>(&w) == nullptr);
}

// The kind of value box a control is, as the editor builds them.
std::string KindOf(const QWidget& control) {
    if (dynamic_cast<const kvx::TNumberBox*>(&control) != nullptr)
        return "number box";
    if (dynamic_cast<const kvx::TDecimalBox*>(&control) != nullptr)
        return "decimal box";
    if (dynamic_cast<const kvx::TUInt32SpinBox*>(&control) != nullptr)
        return "32-bit box";
    if (qobject_cast<const QComboBox*>(&control) != nullptr)
        return "list box";
    return control.metaObject()->className();
}

// What a value control shows; the same text means the same value.
QString ValueOf(const QWidget& control) {
    if (const auto* combo = qobject_cast<const QComboBox*>(&control))
        return QString::number(combo->currentIndex()) + u' ' + combo->currentText();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&control))
        return spin->text();
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(&control))
        return QString::number(slider->value());
    return {};
}

// The values of the value controls shown on a page, by name.
class PageValues {
public:
    explicit PageValues(QWidget& page) {
        for (QWidget* w : page.findChildren<QWidget*>()) {
            if (IsValueControl(*w) && w->isVisible()) {
                FControls.push_back(w);
                FValues.push_back(ValueOf(*w));
            }
        }
    }
    const std::vector<QWidget*>& Controls() const { return FControls; }
    // "name: then -> now; " for each control whose value is not what it was; empty when none.
    std::string Changes() const {
        QString changes;
        for (std::size_t i = 0; i < FControls.size(); ++i) {
            if (ValueOf(*FControls[i]) != FValues[i])
                changes += QStringLiteral("%1: %2 -> %3; ")
                               .arg(FControls[i]->objectName(), FValues[i], ValueOf(*FControls[i]));
        }
        return changes.toStdString();
    }

private:
    std::vector<QWidget*> FControls;
    std::vector<QString> FValues;
};

std::string NameOf(const QWidget* w) {
    if (w == nullptr)
        return "nothing";
    return w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                     : w->objectName().toStdString();
}

// The unit's values, as its parameter store holds them.
std::map<std::string, std::string> UnitValues(kvxemu::Emulator& unit) {
    return unit.WithUnit([](kvxemu::UnitModel& u) {
        std::map<std::string, std::string> values;
        for (const auto& [name, param] : u.config.live)
            values[name] = param.value;
        return values;
    });
}

class WheelTest : public kvxtest::ConnectedWindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kSmallScreens);
        ASSERT_NO_FATAL_FAILURE(ConnectUnit());
        ASSERT_NO_FATAL_FAILURE(kvxtest::MaximiseOn(*form, kvxtest::kNetbook));
    }

    template <typename T = QWidget>
    T* Find(const char* name) const {
        auto* found = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QScrollArea* ScrollOf(QWidget* page) {
        return page->findChild<QScrollArea*>(page->objectName() + QStringLiteral("Scroll"));
    }
    static QScrollBar* BarOf(QWidget* page) { return ScrollOf(page)->verticalScrollBar(); }

    // Brings a page up: a shown page by a click on its tab, as a fitter does; a page whose tab
    // is hidden by bringing it up in its stacks.
    void Open(QWidget* page) {
        FInView.reset();
        QTabWidget* tabs = form->PageControl1;
        const int index = tabs->indexOf(page);
        if (index >= 0 && tabs->isTabVisible(index)) {
            kvxtest::OpenPage(*tabs, page);
            ASSERT_EQ(tabs->currentWidget(), page);
        } else {
            FInView.emplace(page);
        }
        // A page shown for the first time settles through a chain of posted layout requests.
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }
    // Brings `target` into view on its page and gives the screen position of `local` on it,
    // checking that the pointer there is over the target.
    QPoint Over(QWidget* page, QWidget* target, QPoint local) {
        ScrollOf(page)->ensureWidgetVisible(target, 0, 0);
        QCoreApplication::processEvents();
        const QPoint at = target->mapToGlobal(local);
        QWidget* under = QApplication::widgetAt(at);
        EXPECT_TRUE(under == target || target->isAncestorOf(under))
            << "the pointer is over " << NameOf(under) << ", not over " << NameOf(target);
        return at;
    }
    void Click(const QPoint& at) {
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          form->mapFromGlobal(at));
    }

    // Turns the wheel a notch down, then a notch up, with the pointer over `target` at `local`,
    // and checks each turn: the page scrolls as far as it can, no value on it changes, the focus
    // stays where it was.
    void TurnOver(QWidget* page, QWidget* target, QPoint local) {
        SCOPED_TRACE(NameOf(target));
        QScrollBar* bar = BarOf(page);
        for (const int notches : {-1, 1}) {
            SCOPED_TRACE(notches < 0 ? "a notch down" : "a notch up");
            const QPoint at = Over(page, target, local);
            const PageValues values(*page);
            const QWidget* focus = QApplication::focusWidget();
            const int scrolled = bar->value();

            kvxtest::TurnWheel(*form, at, notches);

            EXPECT_EQ(values.Changes(), "");
            EXPECT_EQ(QApplication::focusWidget(), focus);
            if (notches < 0 && scrolled < bar->maximum())
                EXPECT_GT(bar->value(), scrolled);
            else if (notches > 0 && scrolled > bar->minimum())
                EXPECT_LT(bar->value(), scrolled);
            else
                EXPECT_EQ(bar->value(), scrolled) << "the page has nowhere to go";
        }
    }

    std::optional<kvxtest::PageInView> FInView;
};

// The pages with value boxes: the settings page, the rollover page, the hidden pages whose values
// every Write sends too (crash recording, SMS and server, GNSS), and the state page's polling
// period. On the editor's pages the pointer goes between the controls as well.
const struct {
    const char* page;
    bool betweenControls;
} kPages[] = {
    {"tsModem", true},          {"tsERAAccidentRegLite", true},
    {"tsERAAccidentReg", true}, {"tsERASMS", true},
    {"tsERAGNSS", true},        {"tsState", false},
};

TEST_F(WheelTest, TheWheelScrollsThePagesAndAWriteSendsTheValuesAsRead) {
    emu->WithUnit([](kvxemu::UnitModel& u) {
        const std::pair<const char*, const char*> values[] = {
            {"EGTS_VEHICLE_VIN", "XTA21099012345678"},
            {"EGTS_VEHICLE_TYPE", "2"},
            {"ECALL_MSD_VERSION", "1"},
            {"UNIT_ROLLOVER_ANGLE", "45"},
        };
        for (const auto& [name, value] : values) {
            u.config.live[name].value = value;
            u.config.saved[name].value = value;
        }
    });
    const auto held = UnitValues(*emu);
    std::vector<QString> boxes;
    kvxtest::ModalWatcher<QMessageBox> noBox([&boxes](QMessageBox& box) {
        boxes.push_back(box.text());
        box.reject();
    });
    form->ActionRead->trigger();
    ASSERT_TRUE(kvxtest::WaitSettled(*form, 30s));
    ASSERT_EQ(form->FEditor.edtVehicleVIN->text(), QStringLiteral("XTA21099012345678"));

    std::set<std::string> kinds;
    for (const auto& p : kPages) {
        SCOPED_TRACE(p.page);
        QWidget* page = Find(p.page);
        ASSERT_NO_FATAL_FAILURE(Open(page));
        if (page == form->tsModem) {
            ASSERT_GT(BarOf(page)->maximum(), 0) << "the settings page fits: nothing to scroll";
        }
        // Over every value control, none of them clicked.
        const PageValues onPage(*page);
        for (QWidget* control : onPage.Controls()) {
            kinds.insert(KindOf(*control));
            ASSERT_NO_FATAL_FAILURE(TurnOver(page, control, control->rect().center()));
        }
        if (!p.betweenControls)
            continue;
        // Over a label, the frame of a group box and the empty space beside the groups.
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                ASSERT_NO_FATAL_FAILURE(TurnOver(page, label, label->rect().center()));
                break;
            }
        }
        auto* group = page->findChild<QGroupBox*>();
        ASSERT_NE(group, nullptr);
        ASSERT_NO_FATAL_FAILURE(TurnOver(page, group, QPoint(2, group->height() / 2)));
        QWidget* viewport = ScrollOf(page)->viewport();
        const QPoint beside(viewport->width() - 3, viewport->height() / 2);
        ASSERT_STREQ(
            QApplication::widgetAt(viewport->mapToGlobal(beside))->metaObject()->className(),
            "QWidget")
            << "the viewport's right edge is not beside the groups";
        ASSERT_NO_FATAL_FAILURE(TurnOver(page, viewport, beside));
    }
    // Every kind of value box the editor has was under the pointer.
    for (const char* kind : {"list box", "number box", "decimal box", "32-bit box"})
        EXPECT_EQ(kinds.count(kind), 1u) << kind;

    // The state page, once shown, asks the unit for its state.
    ASSERT_TRUE(kvxtest::WaitSettled(*form, 30s));
    emu->ClearReceived();
    form->ActionWrite->trigger();
    ASSERT_TRUE(kvxtest::WaitSettled(*form, 30s));
    ASSERT_TRUE(kvxtest::RunQueued(*form));
    for (const QString& box : boxes)
        ADD_FAILURE() << "a box: " << box.toStdString();
    const auto commands = emu->ReceivedCommands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "psave v"), 1) << "no Write";
    const auto written = UnitValues(*emu);
    for (const auto& [name, value] : held)
        EXPECT_EQ(written.at(name), value) << name;
}

// The settings page scrolled to its end by the wheel with the pointer over its list boxes, on the
// netbook's screen and on the laptop's.
TEST_F(WheelTest, PicturesOfTheSettingsPageScrolledByTheWheel) {
    for (const char* screen : {kvxtest::kNetbook, kvxtest::kLaptop}) {
        SCOPED_TRACE(screen);
        ASSERT_NO_FATAL_FAILURE(kvxtest::MaximiseOn(*form, screen));
        QWidget* page = form->tsModem;
        ASSERT_NO_FATAL_FAILURE(Open(page));
        QScrollBar* bar = BarOf(page);
        bar->setValue(0);
        const PageValues values(*page);
        QWidget* type = Find("cbVehicleType");
        const QPoint overType = Over(page, type, type->rect().center());
        for (int notches = 0; notches < 20 && bar->value() < bar->maximum(); ++notches)
            kvxtest::TurnWheel(*form, overType, -1);
        EXPECT_GT(bar->value(), 0) << "the page fits: nothing to scroll";
        EXPECT_EQ(bar->value(), bar->maximum());
        // On to the last list box, and once more where the page has nowhere to go.
        QWidget* version = Find("cbMSDFormatVersion");
        const QPoint overVersion = Over(page, version, version->rect().center());
        kvxtest::TurnWheel(*form, overVersion, -1);
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_EQ(values.Changes(), "");
        const QString name = screen == kvxtest::kNetbook
                                 ? QStringLiteral("wheel-scrolled-settings")
                                 : QStringLiteral("wheel-scrolled-settings-1366x710");
        EXPECT_FALSE(
            kvxtest::SaveScreenshot(*form, name, form->mapFromGlobal(overVersion)).isEmpty());
    }
}

// Clicked or tabbed into, a value box takes the wheel and the page stays.
TEST_F(WheelTest, AValueBoxWithTheFocusStepsByTheWheel) {
    const struct {
        const char* what;
        const char* page;
        const char* control;
        std::function<void(QWidget* page, const QPoint& at)> focus;
        int notches;
        QString value;
    } cases[] = {
        {"the rollover angle clicked", "tsERAAccidentRegLite", "edtUnitRolloverAngle",
         [this](QWidget*, const QPoint& at) { Click(at); }, 3, QStringLiteral("48")},
        {"the unit id clicked, on a page that scrolls", "tsERASMS", "edtEGTSUnitID",
         [this](QWidget*, const QPoint& at) { Click(at); }, 1, QStringLiteral("1")},
        {"the vehicle type tabbed into from the VIN", "tsModem", "cbVehicleType",
         [this](QWidget* page, const QPoint&) {
             QLineEdit* vin = form->FEditor.edtVehicleVIN;
             Click(Over(page, vin, vin->rect().center()));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         },
         -2, QStringLiteral("2 Автобус (Class M2)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* page = Find(c.page);
        ASSERT_NO_FATAL_FAILURE(Open(page));
        QWidget* control = Find(c.control);
        c.focus(page, Over(page, control, control->rect().center()));
        ASSERT_TRUE(control->hasFocus())
            << "the focus is on " << NameOf(QApplication::focusWidget());
        const QPoint at = Over(page, control, control->rect().center());
        const int scrolled = BarOf(page)->value();

        for (int notch = 0; notch < std::abs(c.notches); ++notch)
            kvxtest::TurnWheel(*form, at, c.notches < 0 ? -1 : 1);

        EXPECT_EQ(ValueOf(*control), c.value);
        EXPECT_EQ(BarOf(page)->value(), scrolled);
    }
}

// The fitter opened the vehicle type's list and closed it again (the box keeps the focus), then
// scrolls the page with the pointer held still a little above the box: the page carries the box
// under the pointer, and the turns that follow still scroll the page rather than turn the box.
TEST_F(WheelTest, AFocusedBoxThePageCarriesUnderTheStillPointerKeepsItsValue) {
    QWidget* page = form->tsModem;
    ASSERT_NO_FATAL_FAILURE(Open(page));
    QWidget* type = Find("cbVehicleType");
    QScrollBar* bar = BarOf(page);
    bar->setValue(0);
    Click(Over(page, type, type->rect().center()));
    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the list did not open";
    const QString value = ValueOf(*type);
    const QPoint still = type->mapToGlobal(type->rect().center()) - QPoint(0, 130);
    // While the list is open, a turn over the page beside it leaves the page where it is.
    kvxtest::TurnWheel(*form, still, -1);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    ASSERT_TRUE(type->hasFocus());
    ASSERT_NE(QApplication::widgetAt(still), type);

    bool carried = false;
    for (int notch = 0; notch < 6 && bar->value() < bar->maximum(); ++notch) {
        carried = carried || QApplication::widgetAt(still) == type;
        kvxtest::TurnWheel(*form, still, -1);
    }
    ASSERT_TRUE(carried) << "the page never carried the box under the pointer";
    EXPECT_EQ(ValueOf(*type).toStdString(), value.toStdString());
    EXPECT_EQ(bar->value(), bar->maximum());

    // The fitter moves the pointer onto the box: now it is the box that turns.
    const QPoint onBox = Over(page, type, type->rect().center());
    ASSERT_NE(onBox, still);
    kvxtest::TurnWheel(*form, onBox, -1);
    EXPECT_NE(ValueOf(*type).toStdString(), value.toStdString());
    EXPECT_EQ(bar->value(), bar->maximum());
}

// A list box or date box that has the focus as its dialog opens was not chosen by the fitter: the
// wheel over it leaves its value alone until the fitter clicks it.
TEST_F(WheelTest, ABoxFocusedAsItsDialogOpensTurnsOnlyOnceClicked) {
    folders.programDir.write(QStringLiteral("Language/English.lng"),
                             "[English]\nLanguage=English\n");
    const struct {
        const char* what;
        std::function<void()> open;  // as the fitter opens the dialog
        const char* control;
        int notches;  // a way its value can go
    } cases[] = {
        {"the settings, by the key of their action",
         [this] { QTest::keyClick(form->windowHandle(), Qt::Key_O, Qt::ControlModifier); },
         "cbLanguage", -1},
        {"the database viewer, by its button",
         [this] {
             QWidget* button = form->FVehicleDb.btnViewDataBase;
             Click(Over(form->tsModem, button, button->rect().center()));
         },
         "DateTimePicker1", 1},
    };
    ASSERT_NO_FATAL_FAILURE(Open(form->tsModem));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto turnOver = [&](QDialog& dialog) {
            auto* control = dialog.findChild<QWidget*>(QLatin1String(c.control));
            ASSERT_NE(control, nullptr) << "another dialog: " << NameOf(&dialog);
            // The dialog gives it the focus as it becomes the active window.
            ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }))
                << "the focus is on " << NameOf(QApplication::focusWidget());
            const QPoint at = control->mapToGlobal(control->rect().center());
            const QString value = ValueOf(*control);

            kvxtest::TurnWheel(dialog, at, c.notches);
            EXPECT_EQ(ValueOf(*control).toStdString(), value.toStdString());

            kvxtest::ClickAt(*control, control->rect().center());
            // A click opens a list box's list; the fitter closes it again.
            if (QWidget* list = QApplication::activePopupWidget())
                QTest::keyClick(list, Qt::Key_Escape);
            ASSERT_TRUE(control->hasFocus());
            kvxtest::TurnWheel(dialog, at, c.notches);
            EXPECT_NE(ValueOf(*control).toStdString(), value.toStdString());
        };
        kvxtest::ModalWatcher<QDialog> watcher([&](QDialog& dialog) {
            turnOver(dialog);
            dialog.reject();
        });
        c.open();
        EXPECT_TRUE(watcher.seen());
    }
}

// Where the window system does not tell a window its place on the screen (Wayland), the turn goes
// by the pointer's place in the window all the same.
TEST_F(WheelTest, ATurnGoesByThePlaceInTheWindowWhereTheScreenPlaceIsUnknown) {
    ASSERT_NO_FATAL_FAILURE(kvxtest::MaximiseOn(*form, kvxtest::kLaptop));
    QWidget* page = form->tsModem;
    ASSERT_NO_FATAL_FAILURE(Open(page));
    QScrollBar* bar = BarOf(page);
    bar->setValue(0);
    QWidget* type = Find("cbVehicleType");
    const QPoint at = Over(page, type, type->rect().center());
    ASSERT_NE(form->mapFromGlobal(at), at) << "the window stands where the screen begins";
    const PageValues values(*page);

    kvxtest::TurnWheel(*form, at, -1, kvxtest::ScreenPlace::Unknown);

    EXPECT_EQ(values.Changes(), "");
    EXPECT_GT(bar->value(), 0);
    EXPECT_NE(QApplication::focusWidget(), type);
}

// A text view scrolls under the pointer; the list box that has the focus keeps its value.
TEST_F(WheelTest, TextViewsScrollUnderThePointerWhateverHasTheFocus) {
    for (int i = 0; i < 300; ++i) {
        form->Log(QStringLiteral("log line %1").arg(i));
        form->mmoTerm->appendPlainText(QStringLiteral("terminal line %1").arg(i));
    }
    // The command line remembers commands, the newest first.
    form->edtTermCmd->addItems({QStringLiteral("state"), QStringLiteral("version")});
    form->edtTermCmd->setEditText(QStringLiteral("sn"));
    const struct {
        const char* what;
        const char* page;
        QPlainTextEdit* view;
        QWidget* focus;  // clicked first; none: the focus stays where it is
    } cases[] = {
        {"the terminal's output, the command line clicked", "tsTerminal", form->mmoTerm,
         form->edtTermCmd},
        {"the log view", "tsLog", form->mmoLog, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* page = Find(c.page);
        ASSERT_NO_FATAL_FAILURE(Open(page));
        if (c.focus != nullptr) {
            Click(Over(page, c.focus, c.focus->rect().center()));
            ASSERT_TRUE(c.focus->hasFocus());
        }
        const PageValues values(*page);
        const QWidget* focus = QApplication::focusWidget();
        QScrollBar* lines = c.view->verticalScrollBar();
        ASSERT_GT(lines->value(), 0) << "the view shows its last lines";
        const int shown = lines->value();

        kvxtest::TurnWheel(*form, Over(page, c.view, c.view->rect().center()), 1);

        EXPECT_LT(lines->value(), shown);
        EXPECT_EQ(values.Changes(), "");
        EXPECT_EQ(QApplication::focusWidget(), focus);
    }
}

}  // namespace
