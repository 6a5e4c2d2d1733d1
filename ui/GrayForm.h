#pragma once

#include <QBasicTimer>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>

// The dimming overlay laid over a window while a dialog is open over it: black, fading in to a
// fixed darkness and out again afterwards, with a thin white frame that grows as it darkens.
// It is a child of the owner's window covering its whole client area, above the other children;
// clicks pass through it and it never takes the focus. Each overlay darkens what lies under
// it, so two overlays in a row dim the window twice over. It frees itself at the end of its
// fade-out.
class TGrayForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeInTimer = 1;
    static constexpr int kFadeOutTimer = 2;
    static constexpr int kTimerPeriodMs = 25;
    static constexpr int kFullLevel = 140;

    // Lays a new overlay over owner's window and starts fading it in; nullptr without an owner.
    // The owner's window owns it, so it never outlives that window.
    static TGrayForm* CreateNew(QWidget* owner);
    // Starts the fade-out, from whatever level the fade-in reached. Does nothing for nullptr.
    static void Kill(TGrayForm* form);

    // One tick of the window timer id (kFadeInTimer, kFadeOutTimer).
    void WMTimer(int id);

    // The opacity the overlay is painted with, 0..255; 0 until the first fade step.
    int Alpha() const { return alpha_; }
    bool FadingIn() const { return fadeIn_.isActive(); }
    bool FadingOut() const { return fadeOut_.isActive(); }

    // The fade level, 0..kFullLevel; once a step has run, Alpha() is bAlpha + 10.
    quint8 bAlpha = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TGrayForm(QWidget* window);
    void SetAlpha(int alpha);

    QBasicTimer fadeIn_;
    QBasicTimer fadeOut_;
    int alpha_ = 0;
};

// Lays an overlay over owner for the life of the guard and fades it out on every way out of
// the scope, also when the owner's window has gone meanwhile.
class TGrayFormGuard {
public:
    explicit TGrayFormGuard(QWidget* owner) : form_(TGrayForm::CreateNew(owner)) {}
    ~TGrayFormGuard() { TGrayForm::Kill(form_); }
    TGrayFormGuard(const TGrayFormGuard&) = delete;
    TGrayFormGuard& operator=(const TGrayFormGuard&) = delete;

    TGrayForm* get() const { return form_; }

private:
    QPointer<TGrayForm> form_;
};

namespace kvx {

// The four white lines of the overlay's frame for a client area and fade level: top, bottom,
// left, right, each 1 pixel thick and centred on its side 2 pixels inside the edge. Their
// length grows with the level to the full side at kFullLevel. Empty rectangles draw nothing.
std::array<QRect, 4> GrayFrameLines(QSize client, int level);

}  // namespace kvx
