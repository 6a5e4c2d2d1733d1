// Message dialogs: where they go, what they answer, and the main window's four message boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "app/MainForm.h"
#include "support/AppFolders.h"
#include "support/Screenshot.h"
#include "ui/DialogPlacement.h"
#include "ui/GrayForm.h"
#include "ui/Language.h"
#include "ui/MessageDialog.h"

using kvx::MonitorArea;
using kvx::MsgDlgBtn;
using kvx::MsgDlgButtons;
using kvx::MsgDlgType;

namespace {

// Upper bound, in milliseconds, for each QTest::qWaitFor on the overlay's fading in these tests.
constexpr int kWaitMs = 5000;

// ---- Placement ----------------------------------------------------------------------------

const MonitorArea kLeft{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)};         // bar below
// Monitor right of kLeft with a 30 px bar on top, so its work area runs from y 30 to y 1024.
const MonitorArea kRight{QRect(1920, 0, 1280, 1024), QRect(1920, 30, 1280, 994)};  // bar above
// Used by Place as the fallback area when a case lists no monitors.
const QRect kDesktop(0, 0, 4000, 2000);

// One placement scenario: owner frame, box size, monitors offered to DialogWorkArea, and the
// top-left the box should end at.
struct PlacementCase {
    const char* name;
    QRect owner;
    QSize box;
    std::vector<MonitorArea> monitors;
    QPoint expected;
};

// A box placed as message dialogs are: centred over its owner, then kept on the work area of
// the monitor nearest to its centre.
QPoint Place(const PlacementCase& c) {
    // Centring puts the box at owner.topLeft plus half the size difference, e.g. owner
    // (100,100,800,600) and box 400x150 give (300,325). When KeptOnScreen gives no value, the
    // centred position is returned unchanged.
    const QRect box(kvx::CenteredPosition(c.box, c.owner), c.box);
    return kvx::KeptOnScreen(box, kvx::DialogWorkArea(box, c.monitors, kDesktop))
        .value_or(box.topLeft());
}

TEST(DialogPlacementTest, CentredOverTheOwnerAndKeptOnTheNearestMonitor) {
    const MonitorArea gapLeft{QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 800)};
    const MonitorArea gapRight{QRect(1200, 0, 1000, 800), QRect(1200, 0, 1000, 800)};
    // Worked example for the gap case: the box centres at (1050,250), its centre x 1150 is 150
    // from the left monitor's edge at 1000 and 50 from the right one's at 1200, so it is pushed
    // onto the right one at x 1200.
    const PlacementCase cases[] = {
        {"fits: centred", QRect(100, 100, 800, 600), QSize(400, 150), {kLeft}, QPoint(300, 325)},
        {"owner half off the right edge: moved left into the work area",
         QRect(1500, 100, 800, 600),
         QSize(400, 150),
         {kLeft},
         QPoint(1520, 325)},
        {"owner off the left and the bottom",
         QRect(-700, 800, 800, 600),
         QSize(400, 150),
         {kLeft},
         QPoint(0, 890)},
        {"owner across two monitors, box centre on the right one",
         QRect(1400, 200, 1200, 700),
         QSize(300, 120),
         {kLeft, kRight},
         QPoint(1920, 490)},
        {"owner across two monitors, box centre on the left one",
         QRect(1000, 200, 1200, 700),
         QSize(300, 120),
         {kLeft, kRight},
         QPoint(1450, 490)},
        {"box centre between monitors: the nearer one",
         QRect(900, 100, 500, 400),
         QSize(200, 100),
         {gapLeft, gapRight},
         QPoint(1200, 250)},
        {"wider than the work area: right edge on the work area's right edge",
         QRect(0, 0, 800, 600),
         QSize(2000, 150),
         {kLeft},
         QPoint(-80, 225)},
        {"taller than the work area: top edge on the work area's top edge",
         QRect(2000, 500, 800, 600),
         QSize(300, 1200),
         {kLeft, kRight},
         QPoint(2250, 30)},
        {"no monitor: the desktop",
         QRect(3900, 100, 400, 300),
         QSize(200, 100),
         {},
         QPoint(3800, 200)},
    };
    // SCOPED_TRACE labels a failed expectation with the case name, since every case shares one
    // EXPECT line.
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Place(c), c.expected);
    }
}

// The cases pin down the order: with Yes, No and Cancel it is Cancel, with Abort, Retry and Ignore
// it is Abort, and without Abort Ignore wins over Retry. A set with none of the listed buttons,
// such as Help and Close, still answers Cancel.
TEST(DialogPlacementTest, EscapeAnswersTheFirstOfAFixedOrder) {
    const struct {
        MsgDlgButtons buttons;
        int result;
    } cases[] = {
        {{}, kvx::mrCancel},
        {{MsgDlgBtn::Yes, MsgDlgBtn::No}, kvx::mrNo},
        {{MsgDlgBtn::Yes, MsgDlgBtn::No, MsgDlgBtn::Cancel}, kvx::mrCancel},
        {{MsgDlgBtn::OK}, kvx::mrOk},
        {{MsgDlgBtn::Abort, MsgDlgBtn::Retry, MsgDlgBtn::Ignore}, kvx::mrAbort},
        {{MsgDlgBtn::Retry, MsgDlgBtn::Ignore}, kvx::mrIgnore},
        {{MsgDlgBtn::Yes, MsgDlgBtn::NoToAll, MsgDlgBtn::YesToAll}, kvx::mrNoToAll},
        {{MsgDlgBtn::Yes, MsgDlgBtn::YesToAll}, kvx::mrYes},
        {{MsgDlgBtn::OK, MsgDlgBtn::Retry}, kvx::mrOk},
        {{MsgDlgBtn::Retry, MsgDlgBtn::All}, kvx::mrRetry},
        {{MsgDlgBtn::All, MsgDlgBtn::YesToAll}, kvx::mrAll},
        {{MsgDlgBtn::YesToAll}, kvx::mrYesToAll},
        {{MsgDlgBtn::Help, MsgDlgBtn::Close}, kvx::mrCancel},
    };
    // Streaming the expected result identifies the failing row, as the loop has no trace.
    for (const auto& c : cases)
        EXPECT_EQ(kvx::EscapeModalResult(c.buttons), c.result) << c.result;
}

// ---- The dialog ---------------------------------------------------------------------------

// Runs action on the next message box once it is open (the box is modal, so the test waits in
// it meanwhile), and closes the box afterwards if the action left it open.
void OnMessageBox(std::function<void(QMessageBox&)> action) {
    // Parented to qApp rather than the caller, because the caller goes on into the modal loop and
    // the timer must outlive this function; it polls every 10 ms.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        // Anything that is not a visible QMessageBox leaves the timer running for the next tick.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before the action so a modal loop started inside it cannot fire this handler
        // again; deleteLater because the timer is still running this slot.
        poll->stop();
        poll->deleteLater();
        // The action may close or destroy the box, so it is held through a QPointer and checked
        // before the fallback reject.
        const QPointer<QMessageBox> open(box);
        action(*box);
        // Rejecting ends the modal loop, so a test whose action leaves the box open still returns
        // instead of hanging.
        if (QMessageBox* left = open.data(); left && left->isVisible())
            left->reject();
    });
    poll->start(10);
}

// Maps a MsgDlgBtn to the widget in the box, or null if the box does not offer it.
QAbstractButton* ButtonOf(QMessageBox& box, MsgDlgBtn button) {
    // All has no QMessageBox standard button, so it is found by its text, mnemonic included.
    if (button == MsgDlgBtn::All) {
        for (QAbstractButton* b : box.buttons()) {
            if (b->text() == QLatin1String("&All"))
                return b;
        }
        return nullptr;
    }
    const QMessageBox::StandardButton kStandard[] = {
        QMessageBox::Yes,     QMessageBox::No,       QMessageBox::Ok,     QMessageBox::Cancel,
        QMessageBox::Abort,   QMessageBox::Retry,    QMessageBox::Ignore, QMessageBox::NoButton,
        QMessageBox::NoToAll, QMessageBox::YesToAll, QMessageBox::Help,   QMessageBox::Close};
    // Indexing by the enumerator value relies on this table following MsgDlgBtn's order: Yes 0
    // through Close 11. All's slot holds NoButton only to keep the positions aligned.
    return box.button(kStandard[static_cast<int>(button)]);
}

class MessageDialogTest : public ::testing::Test {
protected:
    // A shown and exposed owner gives ExtMessageDlg a real frame to centre each box over.
    void SetUp() override {
        owner.setGeometry(100, 80, 500, 300);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    // The handler has to be armed first because ExtMessageDlg blocks in the modal loop until the
    // box ends; the answer is its return value.
    int Ask(MsgDlgButtons buttons, std::function<void(QMessageBox&)> action) {
        OnMessageBox(std::move(action));
        return kvx::ExtMessageDlg(QStringLiteral("Caption"), QStringLiteral("Text"),
                                  MsgDlgType::Confirmation, buttons, 0, &owner);
    }

    QMainWindow owner;  // the application's main window as well
};

// Help is left out because it does not end the box; every other button must answer its fixed
// number, e.g. Yes 6, No 7, All 12.
TEST_F(MessageDialogTest, EveryButtonAnswersItsModalResult) {
    const MsgDlgButtons all{MsgDlgBtn::Yes,      MsgDlgBtn::No,    MsgDlgBtn::OK,
                            MsgDlgBtn::Cancel,   MsgDlgBtn::Abort, MsgDlgBtn::Retry,
                            MsgDlgBtn::Ignore,   MsgDlgBtn::All,   MsgDlgBtn::NoToAll,
                            MsgDlgBtn::YesToAll, MsgDlgBtn::Help,  MsgDlgBtn::Close};
    const struct {
        MsgDlgBtn button;
        int result;
    } cases[] = {
        {MsgDlgBtn::Yes, 6},       {MsgDlgBtn::No, 7},    {MsgDlgBtn::OK, 1},
        {MsgDlgBtn::Cancel, 2},    {MsgDlgBtn::Abort, 3}, {MsgDlgBtn::Retry, 4},
        {MsgDlgBtn::Ignore, 5},    {MsgDlgBtn::All, 12},  {MsgDlgBtn::NoToAll, 13},
        {MsgDlgBtn::YesToAll, 14}, {MsgDlgBtn::Close, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.button));
        const int result = Ask(all, [&](QMessageBox& box) {
            // Twelve buttons means All was added as a custom button next to the eleven standard
            // ones.
            EXPECT_EQ(box.buttons().size(), 12);
            // A missing button skips the click; OnMessageBox then rejects the box, and the escape
            // answer makes the result check fail.
            if (QAbstractButton* button = ButtonOf(box, c.button))
                button->click();
        });
        EXPECT_EQ(result, c.result);
    }
}

// Closing by the title bar or by Escape must answer what EscapeModalResult gives for the same
// buttons.
TEST_F(MessageDialogTest, EndingWithoutAButtonAnswersTheEscapeResult) {
    enum class End { Escape, CloseBox };
    const struct {
        const char* name;
        MsgDlgButtons buttons;
        End end;
        int result;
    } cases[] = {
        {"Yes/No, close box", {MsgDlgBtn::Yes, MsgDlgBtn::No}, End::CloseBox, kvx::mrNo},
        {"Yes/No, Escape", {MsgDlgBtn::Yes, MsgDlgBtn::No}, End::Escape, kvx::mrNo},
        {"OK, close box", {MsgDlgBtn::OK}, End::CloseBox, kvx::mrOk},
        {"Abort/Retry/Ignore, Escape",
         {MsgDlgBtn::Abort, MsgDlgBtn::Retry, MsgDlgBtn::Ignore},
         End::Escape,
         kvx::mrAbort},
        // The platform would press Close here; without a cautious button the answer is Cancel.
        {"Close only, close box", {MsgDlgBtn::Close}, End::CloseBox, kvx::mrCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int result = Ask(c.buttons, [&](QMessageBox& box) {
            if (c.end == End::Escape)
                QTest::keyClick(&box, Qt::Key_Escape);
            else
                box.close();
            // The box is already hidden here, so OnMessageBox's own reject does not take part in
            // the answer.
            EXPECT_FALSE(box.isVisible());
        });
        EXPECT_EQ(result, c.result);
    }
}

// Help is clicked with the box open, then OK ends it, so the answer is mrOk while stillOpen
// records that Help did not close it.
TEST_F(MessageDialogTest, HelpLeavesTheBoxOpen) {
    bool stillOpen = false;
    const int result = Ask({MsgDlgBtn::OK, MsgDlgBtn::Help}, [&](QMessageBox& box) {
        box.button(QMessageBox::Help)->click();
        stillOpen = box.isVisible();
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, kvx::mrOk);
}

// The chosen button is the default if the box offers it; otherwise OK, then Yes, then Retry. With
// OK and Yes and Help chosen, Help is absent and OK beats Yes; with Abort, Retry and Ignore and
// Yes chosen, Retry wins.
TEST_F(MessageDialogTest, DefaultButtonIsTheChosenOneElseOkYesRetry) {
    const struct {
        const char* name;
        MsgDlgButtons buttons;
        MsgDlgBtn chosen;
        QMessageBox::StandardButton expected;
    } cases[] = {
        {"Yes/No", {MsgDlgBtn::Yes, MsgDlgBtn::No}, MsgDlgBtn::Yes, QMessageBox::Yes},
        {"Yes/No, No chosen", {MsgDlgBtn::Yes, MsgDlgBtn::No}, MsgDlgBtn::No, QMessageBox::No},
        {"OK/Cancel, Yes not offered",
         {MsgDlgBtn::OK, MsgDlgBtn::Cancel},
         MsgDlgBtn::Yes,
         QMessageBox::Ok},
        {"OK/Yes", {MsgDlgBtn::Yes, MsgDlgBtn::OK}, MsgDlgBtn::Help, QMessageBox::Ok},
        {"Abort/Retry/Ignore",
         {MsgDlgBtn::Abort, MsgDlgBtn::Retry, MsgDlgBtn::Ignore},
         MsgDlgBtn::Yes,
         QMessageBox::Retry},
        {"Abort/Retry/Ignore, Ignore chosen",
         {MsgDlgBtn::Abort, MsgDlgBtn::Retry, MsgDlgBtn::Ignore},
         MsgDlgBtn::Ignore,
         QMessageBox::Ignore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnMessageBox([&](QMessageBox& box) {
            QAbstractButton* expected = box.button(c.expected);
            EXPECT_EQ(box.defaultButton(), expected);
            // Focus must sit on the same button, so Enter presses it.
            EXPECT_EQ(box.focusWidget(), expected);
        });
        // Nothing in the handler ends the box; OnMessageBox's reject closes it after the checks.
        kvx::ExtMessageDlgEx(QString(), QStringLiteral("Text"), MsgDlgType::Warning, c.buttons, 0,
                             c.chosen, &owner);
    }
}

// An empty caption must give the type's own title; for Confirmation that is "Confirm", not the
// type's name.
TEST_F(MessageDialogTest, EmptyCaptionKeepsTheTypesOwn) {
    const struct {
        MsgDlgType type;
        const char* caption;
    } cases[] = {{MsgDlgType::Warning, "Warning"},
                 {MsgDlgType::Error, "Error"},
                 {MsgDlgType::Information, "Information"},
                 {MsgDlgType::Confirmation, "Confirm"}};
    for (const auto& c : cases) {
        QString caption;
        OnMessageBox([&](QMessageBox& box) { caption = box.windowTitle(); });
        kvx::ExtMessageDlg(QString(), QStringLiteral("Text"), c.type, {MsgDlgBtn::OK}, 0, &owner);
        EXPECT_EQ(caption, QLatin1String(c.caption));
    }
}

TEST_F(MessageDialogTest, BoxIsCentredOverItsOwnerAndKeptInTheWorkArea) {
    // The test relies on the primary screen being the one the box is kept on.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QRect placed;
    auto record = [&](QMessageBox& box) { placed = box.frameGeometry(); };

    Ask({MsgDlgBtn::OK}, record);
    // Centred over the owner's frame, the same rule DialogPlacement uses; both sides use frame
    // geometry.
    EXPECT_EQ(placed.topLeft(), kvx::CenteredPosition(placed.size(), owner.frameGeometry()));

    // Leaves only 150 px of the 500 px owner on the work area, so the centred box spills past the
    // right edge and must be moved back left, while its y stays centred.
    owner.move(work.x() + work.width() - 150, work.y() + 40);
    Ask({MsgDlgBtn::OK}, record);
    EXPECT_EQ(placed.x() + placed.width(), work.x() + work.width());
    EXPECT_EQ(placed.y(), kvx::CenteredPosition(placed.size(), owner.frameGeometry()).y());
}

// ---- The main window's message boxes ------------------------------------------------------

class MainFormMessagesTest : public ::testing::Test {
protected:
    // FormCreate runs right after construction; the form lives in the fixture until the test ends.
    TMainForm& Start() {
        form = std::make_unique<TMainForm>();
        form->FormCreate();
        return *form;
    }

    // Gives the test its own program folder; the language file below is written into it.
    kvxtest::AppFolders folders;
    std::unique_ptr<TMainForm> form;
};

// caption is the built-in title, translated the one from the test language file.
struct KindCase {
    const char* name;
    std::function<void(TMainForm&)> show;
    const char* caption;
    const char* translated;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

TEST_F(MainFormMessagesTest, EachKindHasItsCaptionIconAndButtonsOverTheDimmedWindow) {
    const KindCase cases[] = {
        {"MsgError", [](TMainForm& w) { w.MsgError(QStringLiteral("Text")); }, "Ошибка", "Err",
         QMessageBox::Critical, QMessageBox::Ok},
        {"MsgInformation", [](TMainForm& w) { w.MsgInformation(QStringLiteral("Text")); },
         "Информация", "Info", QMessageBox::Information, QMessageBox::Ok},
        {"MsgNotification", [](TMainForm& w) { w.MsgNotification(QStringLiteral("Text")); },
         "Предупреждение", "Warn", QMessageBox::Warning, QMessageBox::Ok},
        {"MsgConfirmation", [](TMainForm& w) { w.MsgConfirmation(QStringLiteral("Text")); },
         "Запрос подтверждения", "Sure", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
    };
    TMainForm& w = Start();
    // Written before LoadLanguage is called; its Error, Information, Warning and Confirmation keys
    // supply the four translated titles.
    folders.programDir.write(QStringLiteral("Language/Test.lng"),
                             "[Test]\nLanguage=Test\nError=Err\nInformation=Info\nWarning=Warn\n"
                             "Confirmation=Sure\n");
    // Built-in captions are checked first because the loaded language stays in effect for the rest
    // of the test.
    for (bool translated : {false, true}) {
        if (translated) {
            ASSERT_TRUE(kvx::LoadLanguage(QStringLiteral("Test")));
        }
        for (const KindCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (translated ? " translated" : ""));
            bool dimmed = false;
            OnMessageBox([&](QMessageBox& box) {
                EXPECT_EQ(box.windowTitle(),
                          QString::fromUtf8(translated ? c.translated : c.caption));
                EXPECT_EQ(box.text(), QStringLiteral("Text"));
                EXPECT_EQ(box.icon(), c.icon);
                EXPECT_EQ(box.standardButtons(), c.buttons);
                auto* overlay = w.findChild<TGrayForm*>();
                // Checked while the box is open: the overlay must exist and be fading in.
                dimmed = overlay && overlay->FadingIn();
            });
            c.show(w);
            EXPECT_TRUE(dimmed);
            // The overlay fades out after the box and then frees itself.
            auto* overlay = w.findChild<TGrayForm*>();
            ASSERT_NE(overlay, nullptr);
            // After the box returns, the same overlay must be fading out.
            EXPECT_TRUE(overlay->FadingOut());
            // Waiting until the overlay is gone keeps findChild in the next case from finding this
            // one.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w.findChild<TGrayForm*>(); }, kWaitMs));
        }
    }
}

// Only an explicit Yes, or Enter on the default Yes, is true; No, the close box and Escape are all
// false.
TEST_F(MainFormMessagesTest, ConfirmationIsTrueOnlyForYes) {
    const struct {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        bool result;
    } cases[] = {
        {"Yes", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, true},
        {"No", [](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, false},
        {"close box", [](QMessageBox& box) { box.close(); }, false},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
        {"Enter takes the default, Yes",
         [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, true},
    };
    TMainForm& w = Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case arms the handler before MsgConfirmation, which blocks while the box is open.
        OnMessageBox(c.answer);
        EXPECT_EQ(w.MsgConfirmation(QStringLiteral("Proceed?")), c.result);
    }
}

// The offscreen platform draws no window frames. A plain title bar over each window shows its
// caption, as a desktop would.
constexpr int kTitleHeight = 26;

// Draws one window at its desktop position relative to origin: a frame 1 px wider on each side and
// kTitleHeight taller above, the bold title, and the window's own pixels. A window at (100,80)
// sized 500x300 with origin (99,54) gets client (1,26) and frame (0,0,502,327).
void DrawWindow(QPainter& painter, QWidget& window, QPoint origin) {
    const QRect client(window.geometry().topLeft() - origin, window.size());
    const QRect outer = client.adjusted(-1, -kTitleHeight, 1, 1);
    painter.fillRect(outer, QColor(47, 56, 70));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(outer.x() + 10, outer.y(), outer.width() - 20, kTitleHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, window.windowTitle());
    painter.drawPixmap(client.topLeft(), window.grab());
}

// What a user sees: an error box over the dimmed main window, both at their places on the
// screen, in one picture.
TEST_F(MainFormMessagesTest, ScreenshotOfAnErrorOverTheDimmedWindow) {
    TMainForm& w = Start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QString saved;
    OnMessageBox([&](QMessageBox& box) {
        auto* overlay = w.findChild<TGrayForm*>();
        // The picture is taken only after the fade-in ends, so the window is shown fully dimmed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return overlay && !overlay->FadingIn(); }, kWaitMs));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
        // The union of both client rects, grown as DrawWindow grows a frame, so both title bars
        // and borders fit.
        const QRect area = w.geometry().united(box.geometry()).adjusted(-1, -kTitleHeight, 1, 1);
        QPixmap picture(area.size());
        picture.fill(QColor(58, 64, 72));
        {
            // The painter is scoped so it ends before the pixmap is handed to the label.
            QPainter painter(&picture);
            DrawWindow(painter, w, area.topLeft());
            // Drawn after the main window so the box sits on top, as on screen.
            DrawWindow(painter, box, area.topLeft());
        }
        // The pixmap is wrapped in a label because SaveScreenshot takes a widget.
        QLabel canvas;
        canvas.setPixmap(picture);
        canvas.resize(picture.size());
        saved = kvxtest::SaveScreenshot(canvas, QStringLiteral("message-box"));
        // Clicking OK ends the box, so MsgError returns.
        box.button(QMessageBox::Ok)->click();
    });
    w.MsgError(QString::fromUtf8("Не удалось открыть порт ttyACM0: устройство занято."));
    // A non-empty string also shows the handler ran, since saved is set only inside it.
    EXPECT_FALSE(saved.isEmpty());
}

}  // namespace
