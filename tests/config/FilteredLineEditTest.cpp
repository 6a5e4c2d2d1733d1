// The filtered text box on its own: typed keys pass its key handler, and pasted or dropped text
// comes in whole, to be cleaned before it is cut to the box's length.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>

#include "config/FilteredLineEdit.h"

namespace {

using kvx::TFilteredLineEdit;

// A window with a filtered box for telephone numbers (at most 6 characters, cleaned after every
// change) above a plain one, and a key handler that refuses the letter "r", types "U" for "u" and
// notes every character it is shown.
class FilteredLineEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 100);
        auto* layout = new QVBoxLayout(&window);
        box = new TFilteredLineEdit(&window);
        box->setMaxLength(6);
        layout->addWidget(box);
        layout->addWidget(new QLineEdit(&window));
        box->SetKeyHandler([this](QChar& key) {
            seen += key;
            if (key == u'r')
                key = QChar();
            else if (key == u'u')
                key = u'U';
        });
        QObject::connect(box, &QLineEdit::textChanged, box, [this] {
            limitsSeen.append(box->LengthLimit());
            box->CleanBy(kvx::TInputFilter::Phone);
        });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ClickAt(box->rect().center());
        ASSERT_EQ(QApplication::focusWidget(), box);
        seen.clear();
    }
    // A click on the box, through the window, as the mouse gives it.
    void ClickAt(QPoint inBox, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(window.windowHandle(), button, {}, box->mapTo(&window, inBox));
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // Puts the box's text and selection (a caret when length is 0) as a user would leave them.
    void Start(const QString& text, int start, int length) {
        box->setText(text);
        box->setSelection(start, length);
        limitsSeen.clear();
    }

    QWidget window;
    TFilteredLineEdit* box = nullptr;
    QString seen;
    QList<int> limitsSeen;
};

TEST_F(FilteredLineEditTest, TypedKeysPassTheKeyHandlerFirst) {
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1r2u"));
    EXPECT_EQ(seen, QStringLiteral("1r2u"));
    // "r" refused, "u" typed as "U", which the telephone cleaning then drops.
    EXPECT_EQ(box->text(), QStringLiteral("12"));

    // Control keys reach the handler as their codes; keys that type nothing, and Tab, pass by.
    seen.clear();
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    Key(Qt::Key_Left);
    Key(Qt::Key_Delete);
    EXPECT_EQ(seen, QStringLiteral("\x01\b\r\x1b"));
    EXPECT_TRUE(box->text().isEmpty());  // Ctrl+A selected it all, Backspace took it
    Key(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), box);
    EXPECT_EQ(seen.size(), 4);
}

TEST_F(FilteredLineEditTest, PastesAndDropsComeInWholeThenAreCleanedThenCut) {
    const struct {
        const char* name;
        const char* text;  // the box before
        int start;         // its caret, or the start of its selection
        int length;        // of the selection
        const char* added;
        bool byDrop;  // else Ctrl+V
        const char* after;
        int caret;
    } cases[] = {
        // Cut to six characters once the blanks and brackets are gone, not before.
        {"paste into empty", "", 0, 0, " +7 (900) 123-45", false, "+79001", 6},
        // The caret counts the kept characters before the one that stood right before it.
        {"paste over a selection", "123456", 1, 4, "(7) 8", false, "1786", 2},
        {"paste at the caret", "12", 1, 0, "a3", false, "132", 1},
        {"drop into empty", "", 0, 0, " +7 (900) 123-45", true, "+79001", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(QString::fromLatin1(c.text), c.start, c.length);
        if (c.byDrop) {
            // A drag that enters the box and is let go there.
            QMimeData data;
            data.setText(QString::fromLatin1(c.added));
            const QPoint at = box->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &enter);
            ASSERT_TRUE(enter.isAccepted());
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &drop);
        } else {
            QApplication::clipboard()->setText(QString::fromLatin1(c.added));
            Key(Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(box->text().toStdString(), c.after);
        EXPECT_EQ(box->cursorPosition(), c.caret);
        // While the text came in the box took any length; the limit held stayed six.
        ASSERT_FALSE(limitsSeen.isEmpty());
        EXPECT_EQ(limitsSeen.front(), 6);
        EXPECT_EQ(box->maxLength(), 6);
        EXPECT_EQ(box->LengthLimit(), 6);
    }
}

TEST_F(FilteredLineEditTest, ContextMenuPastesWholeAndUndoes) {
    // Opens the box's menu with the right mouse button and picks the action whose text, in the
    // interface language through Qt's own catalogue, begins with `text`.
    const auto pick = [this](const char* text) {
        ClickAt(box->rect().center(), Qt::RightButton);
        QMenu* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr;
        }));
        const QString wanted = QCoreApplication::translate("QLineEdit", text);
        QAction* action = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->text().startsWith(wanted))
                action = a;
        }
        ASSERT_NE(action, nullptr) << text;
        ASSERT_TRUE(action->isEnabled()) << text;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    };

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    pick("&Undo");
    EXPECT_EQ(box->text(), QString());

    QApplication::clipboard()->setText(QStringLiteral(" +7 (900) 123-45"));
    pick("&Paste");
    EXPECT_EQ(box->text(), QStringLiteral("+79001"));
    EXPECT_EQ(box->maxLength(), 6);
}

}  // namespace
