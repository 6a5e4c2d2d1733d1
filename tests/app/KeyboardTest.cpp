// Keys and the wheel as a fitter uses them: page switching never lands on a hidden page, and the
// window's shortcuts work while a text box has the focus.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <vector>

#include "app/MainForm.h"
#include "support/Wheel.h"
#include "support/WindowTest.h"

namespace {

class KeyboardTest : public kvxtest::WindowTest {
protected:
    void ShowActive() {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    bool OnHiddenPage() const {
        return !form->PageControl1->isTabVisible(form->PageControl1->currentIndex());
    }
    std::vector<int> VisiblePages() const {
        std::vector<int> pages;
        for (int i = 0; i < form->PageControl1->count(); ++i) {
            if (form->PageControl1->isTabVisible(i))
                pages.push_back(i);
        }
        return pages;
    }
};

// Turns the wheel with the pointer over the current tab, through the window, as a fitter does to
// leaf through the pages.
void WheelOverTabs(QTabWidget* tabs, int notches) {
    QTabBar* bar = tabs->tabBar();
    kvxtest::TurnWheel(*bar->window(), bar->mapToGlobal(bar->tabRect(bar->currentIndex()).center()),
                       notches);
}

struct Move {
    const char* what;
    std::function<void(QTabWidget*, QWidget*)> act;
};

TEST_F(KeyboardTest, NoKeyOrWheelReachesAHiddenPage) {
    ShowActive();
    const Move moves[] = {
        {"Ctrl+Tab",
         [](QTabWidget*, QWidget* w) { QTest::keyClick(w, Qt::Key_Tab, Qt::ControlModifier); }},
        {"Ctrl+Shift+Tab",
         [](QTabWidget*, QWidget* w) {
             QTest::keyClick(w, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {"Ctrl+PageDown",
         [](QTabWidget*, QWidget* w) {
             QTest::keyClick(w, Qt::Key_PageDown, Qt::ControlModifier);
         }},
        {"Ctrl+PageUp",
         [](QTabWidget*, QWidget* w) { QTest::keyClick(w, Qt::Key_PageUp, Qt::ControlModifier); }},
        {"Right on the tab bar",
         [](QTabWidget* tabs, QWidget*) { QTest::keyClick(tabs->tabBar(), Qt::Key_Right); }},
        {"Left on the tab bar",
         [](QTabWidget* tabs, QWidget*) { QTest::keyClick(tabs->tabBar(), Qt::Key_Left); }},
        {"wheel down", [](QTabWidget* tabs, QWidget*) { WheelOverTabs(tabs, -1); }},
        {"wheel up", [](QTabWidget* tabs, QWidget*) { WheelOverTabs(tabs, 1); }},
    };
    const std::vector<int> visible = VisiblePages();
    for (const Move& move : moves) {
        SCOPED_TRACE(move.what);
        for (int start : visible) {
            SCOPED_TRACE(start);
            form->PageControl1->setCurrentIndex(start);
            // From the page itself, as when one of its controls has the focus, and from the
            // page control; several steps in a row must pass every hidden page.
            for (QWidget* target :
                 {form->PageControl1->currentWidget(), static_cast<QWidget*>(form->PageControl1)}) {
                for (int step = 0; step < 3; ++step) {
                    move.act(form->PageControl1, target);
                    EXPECT_FALSE(OnHiddenPage())
                        << "landed on "
                        << form->PageControl1->currentWidget()->objectName().toStdString();
                }
            }
        }
    }
    // The keys still move between the shown pages.
    form->PageControl1->setCurrentWidget(form->tsModem);
    QTest::keyClick(form->PageControl1, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->tsERAAccidentRegLite);
    QTest::keyClick(form->PageControl1, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->tsModem);
}

TEST_F(KeyboardTest, AHiddenPageIsNeverShownEvenWhenAskedFor) {
    for (QWidget* hidden : {form->tsERA, form->tsERAGNSS, form->tsSound}) {
        SCOPED_TRACE(hidden->objectName().toStdString());
        form->PageControl1->setCurrentWidget(form->tsState);
        form->PageControl1->setCurrentWidget(hidden);
        EXPECT_EQ(form->PageControl1->currentWidget(), form->tsState);
    }
}

// A line edit with the editing keys of the X11 key scheme (Ctrl+U erases the line, Ctrl+E goes
// to its end, Ctrl+H erases a character), which it claims before any shortcut, as Qt's own line
// edit does under an X11 desktop.
class X11LineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride &&
            IsEditingKey(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        return QLineEdit::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (IsEditingKey(*event) && event->key() == Qt::Key_U) {
            clear();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    static bool IsEditingKey(const QKeyEvent& key) {
        return key.modifiers() == Qt::ControlModifier &&
               (key.key() == Qt::Key_U || key.key() == Qt::Key_E || key.key() == Qt::Key_H);
    }
};

TEST_F(KeyboardTest, WindowShortcutsWinOverAFocusedTextBox) {
    ShowActive();
    auto* edit = new X11LineEdit(form->tsTerminal);
    edit->show();
    form->PageControl1->setCurrentWidget(form->tsTerminal);
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());

    // Disconnect is shown only while connected; show it as connecting does, with nothing to
    // disconnect from.
    form->ActionConnect->setVisible(false);
    form->ActionDisconnect->setVisible(true);
    form->ActionDisconnect->setEnabled(true);
    const struct {
        QAction* action;
        QKeySequence key;
    } cases[] = {
        {form->ActionDisconnect, QKeySequence(Qt::CTRL | Qt::Key_U)},
        {form->ActionAbout, QKeySequence(Qt::CTRL | Qt::Key_H)},
        {form->ActionExit, QKeySequence(Qt::CTRL | Qt::Key_E)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action->objectName().toStdString());
        // The handler is not what is tested here: count the trigger only.
        c.action->disconnect(form.get());
        QSignalSpy triggered(c.action, &QAction::triggered);
        edit->setText(QStringLiteral("sfid"));
        edit->setCursorPosition(4);
        QTest::keySequence(edit, c.key);
        EXPECT_EQ(triggered.count(), 1);
        EXPECT_EQ(edit->text(), QStringLiteral("sfid"));
    }

    // A shortcut whose action cannot run leaves the key to the text box.
    form->ActionDisconnect->setVisible(false);
    edit->setText(QStringLiteral("sfid"));
    edit->setCursorPosition(4);
    QTest::keySequence(edit, QKeySequence(Qt::CTRL | Qt::Key_U));
    EXPECT_EQ(edit->text(), QString());
}

}  // namespace
