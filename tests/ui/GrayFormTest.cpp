// The dimming overlay: where it lies, how it fades and frees itself, what it paints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <vector>

#include "ui/AboutBox.h"
#include "ui/GrayForm.h"

namespace {

// Upper bound for the waits that run real timers and deferred deletion.
constexpr int kWaitMs = 5000;

// Ticks are driven by hand: the fade timers only fire while an event loop runs, and no test
// below spins one between creating an overlay and checking it.
class GrayFormTest : public ::testing::Test {
protected:
    // A gray ground of red 100 lets GrayAt read how much the overlay has darkened it.
    void SetUp() override {
        owner.resize(104, 64);
        owner.setAutoFillBackground(true);
        QPalette palette = owner.palette();
        palette.setColor(QPalette::Window, QColor(100, 100, 100));
        owner.setPalette(palette);
    }

    void ShowOwner() {
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    // Calls the tick handler directly with the given timer id, count times, standing in for timer
    // events.
    static void Ticks(TGrayForm* form, int id, int count) {
        for (int i = 0; i < count; ++i)
            form->WMTimer(id);
    }

    // Deletes what deleteLater() asked for, without running timers.
    static void FlushDeletes() {
        // Only deferred deletes are delivered, so a deleteLater() from the last fade-out tick
        // takes effect while timer events stay queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the fade-out to its end and returns the alpha of every step.
    static std::vector<int> FadeOut(TGrayForm* form) {
        // The QPointer turns null when the overlay frees itself, which ends the loop; the cap of
        // 100 ticks ends it too if that never happens.
        QPointer<TGrayForm> alive(form);
        std::vector<int> alphas;
        TGrayForm::Kill(form);
        while (alphas.size() < 100) {
            form->WMTimer(TGrayForm::kFadeOutTimer);
            // Alpha is read before the flush, since the flush may free the overlay.
            alphas.push_back(form->Alpha());
            FlushDeletes();
            if (alive.isNull())
                break;
        }
        return alphas;
    }

    // Ground and black are both gray, so the red channel stands for the gray level; grab() paints
    // the owner with the overlay on it.
    int GrayAt(int x, int y) { return qRed(owner.grab().toImage().pixel(x, y)); }

    QWidget owner;
};

TEST_F(GrayFormTest, CoversTheWholeWindowAboveItsControlsWithoutTakingInput) {
    auto* button = new QPushButton(QStringLiteral("Under"), &owner);
    button->setGeometry(10, 10, 60, 30);
    ShowOwner();

    TGrayForm* form = TGrayForm::CreateNew(button);  // any widget of the window
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->parentWidget(), &owner);
    EXPECT_EQ(form->geometry(), owner.rect());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->focusPolicy(), Qt::NoFocus);
    // The pointer reaches the control beneath.
    EXPECT_EQ(owner.childAt(20, 20), button);

    // It follows the window's size, and controls added later stay under it.
    owner.resize(300, 200);
    // Delivers the posted resize events that the overlay follows, before its geometry is checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(form->geometry(), owner.rect());
    auto* later = new QPushButton(QStringLiteral("Later"), &owner);
    later->show();
    // Direct children are listed in stacking order, so the last is the topmost; a control shown
    // later must not rise above the overlay.
    const QList<QWidget*> children = owner.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(children.last(), form);

    delete form;
}

TEST_F(GrayFormTest, NoOwnerMeansNoOverlayAndKillOfNoneIsHarmless) {
    EXPECT_EQ(TGrayForm::CreateNew(nullptr), nullptr);
    TGrayForm::Kill(nullptr);
    QPointer<TGrayForm> gone = TGrayForm::CreateNew(&owner);
    delete gone.data();
    TGrayForm::Kill(gone);  // a QPointer to a freed overlay is nullptr
}

TEST_F(GrayFormTest, FadesInByFivePerTickUpToTheFullLevel) {
    TGrayForm* form = TGrayForm::CreateNew(&owner);
    EXPECT_EQ(form->bAlpha, 0);
    EXPECT_EQ(form->Alpha(), 0);
    EXPECT_TRUE(form->FadingIn());

    std::vector<int> alphas;
    // 28 ticks give 15, 20, … 150: (150 − 15) / 5 + 1 = 28 steps of 5.
    for (int i = 0; i < 28; ++i) {
        form->WMTimer(TGrayForm::kFadeInTimer);
        alphas.push_back(form->Alpha());
    }
    std::vector<int> expected;
    for (int alpha = 15; alpha <= 150; alpha += 5)
        expected.push_back(alpha);
    EXPECT_EQ(alphas, expected);
    EXPECT_TRUE(form->FadingIn());

    // The next tick finds the full level and stops the fade-in.
    form->WMTimer(TGrayForm::kFadeInTimer);
    EXPECT_FALSE(form->FadingIn());
    EXPECT_EQ(form->bAlpha, TGrayForm::kFullLevel);
    EXPECT_EQ(form->Alpha(), 150);
    delete form;
}

struct FadeOutCase {
    const char* name;
    int fadeInTicks;
    std::vector<int> alphas;  // one per fade-out tick; the overlay is freed after the last
};

TEST_F(GrayFormTest, FadesOutFromTheLevelReachedAndFreesItself) {
    std::vector<int> fromFull;
    for (int alpha = 140; alpha >= 10; alpha -= 10)
        fromFull.push_back(alpha);
    // Each case fades in for its number of ticks, then lists the alphas the fade-out must show
    // before the overlay is freed: 14 values falling by 10 from 140 after a full fade-in, fewer
    // from a lower level.
    const FadeOutCase cases[] = {
        {"from the full level: 14 steps, last alpha 10", 29, fromFull},
        {"killed 100 ms into the fade-in, at level 20", 4, {20, 10}},
        {"killed before the first fade step", 0, {10}},
        {"killed at an odd level", 1, {10}},
    };
    for (const FadeOutCase& c : cases) {
        SCOPED_TRACE(c.name);
        TGrayForm* form = TGrayForm::CreateNew(&owner);
        Ticks(form, TGrayForm::kFadeInTimer, c.fadeInTicks);
        QPointer<TGrayForm> alive(form);
        TGrayForm::Kill(form);
        EXPECT_FALSE(form->FadingIn());
        EXPECT_TRUE(form->FadingOut());
        EXPECT_EQ(FadeOut(form), c.alphas);
        EXPECT_TRUE(alive.isNull());
    }
}

struct FrameCase {
    const char* name;
    QSize client;
    int level;
    std::array<QRect, 4> lines;  // top, bottom, left, right
};

TEST(GrayFrameLinesTest, LinesGrowFromTheMiddleOfEachSide) {
    // Traced from the cases: 104 × 64 leaves a 100 × 60 frame 2 pixels in; level 70, half of 140,
    // draws 50 of the 100 starting at 2 + 25 = 27; for 105 × 65 at level 5 the top line is 3 wide
    // with 49 spare pixels before it, so it starts at 51, and the side is 2 high with 30 spare
    // before it, so it starts at 32.
    const FrameCase cases[] = {
        {"full level: a frame 2 pixels inside",
         QSize(104, 64),
         140,
         {QRect(2, 2, 100, 1), QRect(2, 61, 100, 1), QRect(2, 2, 1, 60), QRect(101, 2, 1, 60)}},
        {"half level: half of each side, centred",
         QSize(104, 64),
         70,
         {QRect(27, 2, 50, 1), QRect(27, 61, 50, 1), QRect(2, 17, 1, 30), QRect(101, 17, 1, 30)}},
        {"odd room: the spare pixel goes before the line",
         QSize(105, 65),
         5,
         {QRect(51, 2, 3, 1), QRect(51, 62, 3, 1), QRect(2, 32, 1, 2), QRect(102, 32, 1, 2)}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kvx::GrayFrameLines(c.client, c.level), c.lines);
    }
    // Level 0, and a 3 × 3 client with no room inside the 2-pixel margins, must give only empty
    // lines.
    for (const auto& [client, level] : {std::pair{QSize(104, 64), 0}, {QSize(3, 3), 140}}) {
        for (const QRect& line : kvx::GrayFrameLines(client, level))
            EXPECT_TRUE(line.isEmpty()) << level;
    }
}

TEST_F(GrayFormTest, PaintsBlackAndTheFrameAsOneTranslucentLayer) {
    ShowOwner();
    TGrayForm* form = TGrayForm::CreateNew(&owner);
    // Before any tick the overlay is fully transparent, so the ground's 100 still shows.
    EXPECT_EQ(GrayAt(50, 30), 100);  // nothing shows before the first step

    Ticks(form, TGrayForm::kFadeInTimer, 28);  // alpha 150
    // Black at alpha 150 over 100 leaves 100 × 105 / 255 = 41; the white frame adds 255 × 150 /
    // 255 = 150, giving 191.
    const int black = 100 * (255 - 150) / 255;
    const int white = 150 + black;
    const QImage image = owner.grab().toImage();
    // Pixels 0 and 1 from each edge stay plain black and the frame lines sit at pixel 2 in,
    // matching GrayFrameLines at full level.
    const struct {
        int x, y, gray;
    } pixels[] = {{50, 30, black},  {0, 0, black},    {1, 30, black}, {2, 30, white},
                  {101, 30, white}, {102, 30, black}, {50, 2, white}, {50, 61, white}};
    for (const auto& p : pixels)
        EXPECT_NEAR(qRed(image.pixel(p.x, p.y)), p.gray, 1) << p.x << "," << p.y;
    delete form;
}

TEST_F(GrayFormTest, TwoOverlaysDarkenTwiceAndFadeOutOneAfterTheOther) {
    ShowOwner();
    TGrayForm* first = TGrayForm::CreateNew(&owner);
    Ticks(first, TGrayForm::kFadeInTimer, 29);
    const int once = GrayAt(50, 30);
    TGrayForm* second = TGrayForm::CreateNew(&owner);
    Ticks(second, TGrayForm::kFadeInTimer, 29);
    // A second black layer at the same level scales what shows through by 105 / 255 again: about
    // 41 becomes 16.
    EXPECT_NEAR(GrayAt(50, 30), once * 105 / 255, 1);

    QPointer<TGrayForm> firstAlive(first);
    // Only the second overlay fades out; the first must stay at full level and the picture must
    // return to one layer's darkening.
    EXPECT_EQ(FadeOut(second).size(), 14u);
    ASSERT_TRUE(firstAlive);
    EXPECT_EQ(first->bAlpha, TGrayForm::kFullLevel);
    EXPECT_NEAR(GrayAt(50, 30), once, 1);
    EXPECT_EQ(FadeOut(first).size(), 14u);
    EXPECT_EQ(GrayAt(50, 30), 100);
}

TEST_F(GrayFormTest, RealTimersFadeInAndTheGuardFadesOut) {
    ShowOwner();
    TGrayForm* form = nullptr;
    QPointer<TGrayForm> alive;
    {
        // The guard makes the overlay; qWaitFor spins the event loop, so the overlay's own fade
        // timers run.
        TGrayFormGuard guard(&owner);
        form = guard.get();
        if (!form)
            FAIL() << "no overlay";
        alive = form;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->FadingIn(); }, kWaitMs));
        EXPECT_EQ(form->bAlpha, TGrayForm::kFullLevel);
    }
    // The overlay is still there, fading out, and frees itself at the end.
    EXPECT_TRUE(form->FadingOut());
    // Waiting with the event loop running lets the fade-out timers and the deferred delete happen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, kWaitMs));
}

TEST_F(GrayFormTest, AboutBoxDimsItsOwnerWhileOpen) {
    ShowOwner();
    bool sawOverlay = false;
    const QObject scope;  // an about box that never comes leaves no call behind on freed locals
    // Queued before ShowAboutBox, this call runs while the box is still open, records whether the
    // overlay exists then, and closes the box with its OK button.
    QTimer::singleShot(0, &scope, [&] {
        auto* box = owner.findChild<TAboutBox1*>();
        sawOverlay = owner.findChild<TGrayForm*>() != nullptr;
        if (box)
            box->OKButton->click();
    });
    ShowAboutBox(&owner);
    EXPECT_TRUE(sawOverlay);
    auto* form = owner.findChild<TGrayForm*>();
    ASSERT_NE(form, nullptr);
    // After the box closes, the overlay is still there, fading out rather than removed at once.
    EXPECT_TRUE(form->FadingOut());
}

}  // namespace
