/*
 * Switches the whole application between a platform style chosen by name and the dark style, which
 * is Fusion plus CarbonPalette. One process-wide StyleState records whether the dark style is on
 * and which tool-tip palette it replaced, so that leaving the dark style can put that palette
 * back. ApplyStyle sends a name to ApplyDark or ApplyNamed; both return early when the requested
 * style is already in place. TrySetStyle adds an error dialog when the switch fails. Without a
 * QApplication, nothing is changed.
 */
#include "ui/Styles.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <optional>

#include "text/LangText.h"
#include "ui/MessageDialog.h"

namespace kvx {

namespace {

// Shared by ApplyDark, ApplyNamed and ActiveStyleName. While the dark style is on, the
// application's style is plain Fusion, so only darkActive tells the two apart.
struct StyleState {
    bool darkActive = false;
    // Tool tips carry a palette of their own, which the platform may have given; it comes back
    // when the dark style goes.
    std::optional<QPalette> toolTipPalette;
};

StyleState& State() {
    // A function-local static, built on first use and shared for the life of the process.
    static StyleState state;
    return state;
}

bool HasApplication() {
    // qobject_cast rejects a bare QCoreApplication, which has no widget styles or palettes.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool IsDarkName(const QString& name) {
    return name.compare(QLatin1String(kDarkStyleName), Qt::CaseInsensitive) == 0;
}

bool ApplyDark() {
    StyleState& state = State();
    if (state.darkActive)
        return true;
    // Fusion is created before anything changes. A platform without it therefore keeps its style
    // and palettes, and the function only returns false.
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    if (fusion == nullptr)
        return false;
    // Saved before the dark palette replaces it. While the dark style is on, calls return early
    // above, so the saved palette is the one in use before the dark style came on.
    state.toolTipPalette = QToolTip::palette();
    QApplication::setStyle(fusion);
    const QPalette palette = CarbonPalette();
    // Setting the application palette also drops the class palettes a platform theme may have
    // given menus, line edits and the like, so none of them stays light.
    QApplication::setPalette(palette);
    // Tool tips keep a palette of their own, so they are given the dark palette separately from
    // the application.
    QToolTip::setPalette(palette);
    state.darkActive = true;
    return true;
}

bool ApplyNamed(const QString& name) {
    StyleState& state = State();
    // Only a non-dark state may skip the switch. While dark, the application's style is Fusion, so
    // a request for Fusion must still go on to drop the dark palette.
    if (!state.darkActive && QApplication::style()->name().compare(name, Qt::CaseInsensitive) == 0)
        return true;
    QStyle* style = QStyleFactory::create(name);
    if (style == nullptr)
        return false;
    // The palettes are reset before the new style is set, so the style is installed over the
    // platform's palette rather than the dark one.
    if (state.darkActive) {
        // A palette without resolved roles resets the application to the platform's palette;
        // the new style then brings its standard palette where the platform gives none.
        QApplication::setPalette(QPalette());
        if (state.toolTipPalette)
            QToolTip::setPalette(*state.toolTipPalette);
        state.darkActive = false;
    }
    QApplication::setStyle(style);
    return true;
}

}  // namespace

// Active and Inactive share one colour per role, so a window that loses focus keeps its shade;
// only Disabled gets its own, dimmer colours.
QPalette CarbonPalette() {
    struct RoleColour {
        QPalette::ColorRole role;
        QColor active;    // also the inactive group
        QColor disabled;  // greyed, still readable on its ground
    };
    const RoleColour colours[] = {
        {QPalette::Window, QColor(45, 45, 45), QColor(45, 45, 45)},
        {QPalette::WindowText, QColor(230, 230, 230), QColor(135, 135, 135)},
        {QPalette::Base, QColor(30, 30, 30), QColor(38, 38, 38)},
        {QPalette::AlternateBase, QColor(40, 40, 40), QColor(42, 42, 42)},
        {QPalette::Text, QColor(230, 230, 230), QColor(135, 135, 135)},
        {QPalette::PlaceholderText, QColor(150, 150, 150), QColor(118, 118, 118)},
        {QPalette::Button, QColor(58, 58, 58), QColor(48, 48, 48)},
        {QPalette::ButtonText, QColor(230, 230, 230), QColor(135, 135, 135)},
        {QPalette::BrightText, QColor(255, 120, 120), QColor(255, 120, 120)},
        {QPalette::Light, QColor(80, 80, 80), QColor(70, 70, 70)},
        {QPalette::Midlight, QColor(66, 66, 66), QColor(58, 58, 58)},
        {QPalette::Mid, QColor(38, 38, 38), QColor(38, 38, 38)},
        {QPalette::Dark, QColor(24, 24, 24), QColor(24, 24, 24)},
        {QPalette::Shadow, QColor(10, 10, 10), QColor(10, 10, 10)},
        {QPalette::Highlight, QColor(38, 105, 180), QColor(70, 70, 70)},
        {QPalette::HighlightedText, QColor(255, 255, 255), QColor(185, 185, 185)},
        {QPalette::Link, QColor(100, 170, 255), QColor(110, 140, 170)},
        {QPalette::LinkVisited, QColor(190, 140, 255), QColor(150, 130, 170)},
        {QPalette::ToolTipBase, QColor(60, 60, 60), QColor(60, 60, 60)},
        {QPalette::ToolTipText, QColor(240, 240, 240), QColor(170, 170, 170)},
    };
    QPalette palette;
    for (const RoleColour& entry : colours) {
        palette.setColor(QPalette::Active, entry.role, entry.active);
        palette.setColor(QPalette::Inactive, entry.role, entry.active);
        palette.setColor(QPalette::Disabled, entry.role, entry.disabled);
    }
    return palette;
}

bool IsStyleActive() {
    // Without an application this is false, so ActiveStyleName returns empty and ApplyStyle
    // returns false without touching anything.
    return HasApplication() && QApplication::style() != nullptr;
}

QString ActiveStyleName() {
    if (!IsStyleActive())
        return {};
    if (State().darkActive)
        return QLatin1String(kDarkStyleName);
    return QApplication::style()->name();
}

bool ApplyStyle(const QString& name) {
    // An empty name is refused before any lookup, so it never reaches QStyleFactory.
    if (!IsStyleActive() || name.isEmpty())
        return false;
    // The dark name is compared without regard to case, so "carbon" also selects the dark style.
    return IsDarkName(name) ? ApplyDark() : ApplyNamed(name);
}

bool TrySetStyle(const QString& name, QWidget* owner) {
    if (ApplyStyle(name))
        return true;
    // The message text is taken from the language files under the key StyleNotApplied, with the
    // Russian text as the fallback, and the style name is added after a colon.
    const QString text = GetLangText(QStringLiteral("StyleNotApplied"),
                                     QStringLiteral("Не удалось применить стиль")) +
                         QStringLiteral(": ") + name;
    ExtMessageDlg(QString(), text, MsgDlgType::Error, {MsgDlgBtn::OK}, 0, owner);
    return false;
}

}  // namespace kvx
