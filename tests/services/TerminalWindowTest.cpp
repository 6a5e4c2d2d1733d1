// The terminal page and the modem information request of the window, against an emulated unit.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>

#include "app/MainForm.h"
#include "support/AppFolders.h"
#include "support/Screenshot.h"
#include "support/UnitRig.h"
#include "support/WindowClicks.h"
#include "support/Worker.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using kvxemu::Fault;
using kvxemu::Reply;
using kvxtest::PumpUntil;
using kvxtest::WaitSettled;

namespace {

class TerminalWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        emu = &rig.Plug(0);
        Start();
    }
    void Start() {
        form = rig.MakeForm();
        form->ActionConnectExecute();
        ASSERT_TRUE(kvxtest::WaitIdentified(*form));
        form->PageControl1->setCurrentWidget(form->tsTerminal);
        emu->ClearReceived();
    }
    // Types the command line and presses Send; returns once the interface is unlocked again.
    void Send(const QString& text, std::chrono::milliseconds timeout = 10s) {
        form->edtTermCmd->setEditText(text);
        form->btnTermSend->click();
        ASSERT_TRUE(WaitSettled(*form, timeout)) << text.toStdString();
    }
    // Clicks on a control of the shown window, as a fitter does with the mouse.
    void ClickOn(QWidget* control) {
        if (!form->isActiveWindow()) {
            form->show();
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        }
        const QPoint at = control->mapTo(form.get(), control->rect().center());
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Clicks into the command box and types text over what it holds, key by key; the keys go
    // where the window sends them, to the focused control.
    void Type(const QString& text) {
        ClickOn(form->edtTermCmd);
        ASSERT_EQ(QApplication::focusWidget(), form->edtTermCmd);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    // Presses a key in the focused control and returns once the interface is unlocked again.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        ASSERT_TRUE(WaitSettled(*form));
    }
    QStringList History() const {
        QStringList items;
        for (int i = 0; i < form->edtTermCmd->count(); ++i)
            items.append(form->edtTermCmd->itemText(i));
        return items;
    }
    QString View() const { return form->mmoTerm->toPlainText(); }
    // Types each command and sends it by Enter: the history then holds them, newest first.
    void SendTyped(std::initializer_list<const char*> commands) {
        for (const char* command : commands) {
            Type(QString::fromLatin1(command));
            Press(Qt::Key_Return);
        }
    }
    QString Shown() const { return form->edtTermCmd->currentText(); }
    // Arrow keys to the focused command box, each followed by what the box should show.
    struct KeyStep {
        Qt::Key key;
        const char* shows;
    };
    void Walk(std::initializer_list<KeyStep> steps) {
        for (const KeyStep& s : steps) {
            QTest::keyClick(QApplication::focusWidget(), s.key);
            EXPECT_EQ(Shown().toStdString(), s.shows) << (s.key == Qt::Key_Up ? "Up" : "Down");
        }
    }

    kvxtest::AppFolders folders;
    kvxtest::UnitRig rig;
    kvxemu::Emulator* emu = nullptr;
    std::unique_ptr<TMainForm> form;
};

TEST_F(TerminalWindowTest, AnswersShowAndTheHistoryKeepsAcceptedCommandsAcrossARestart) {
    emu->AddFault(Fault::Respond(Reply::Ok()).ForWord("STATE"));
    Send("state");
    EXPECT_TRUE(View().contains("^MODE: FIRM\n*\n* OK")) << View().toStdString();
    Send("version");
    Send("STATE");  // already in the list: moves up in its old letter case
    EXPECT_EQ(History(), (QStringList{"state", "version"}));
    EXPECT_EQ(form->edtTermCmd->currentText(), "state");
    // The command box selects its text, so the next typing replaces it.
    EXPECT_EQ(form->edtTermCmd->lineEdit()->selectedText(), "state");
    Send("bogus");  // refused: shown, but not kept
    EXPECT_TRUE(View().contains("Unknown command\n*\n* FAIL")) << View().toStdString();
    EXPECT_EQ(History(), (QStringList{"state", "version"}));
    EXPECT_TRUE(form->FTermListModified);

    // Enter in the command box sends, like the button, and adds no line break.
    Type("sn");
    Press(Qt::Key_Return);
    EXPECT_EQ(History(), (QStringList{"sn", "state", "version"}));
    EXPECT_EQ(emu->ReceivedCommands(),
              (std::vector<std::string>{"state", "version", "STATE", "bogus", "sn"}));

    // Enter in a command box of blanks sends nothing.
    Type("   ");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(form->FUILocked);  // a command that went would have locked it at once
    ASSERT_TRUE(kvxtest::RunQueued(*form));
    EXPECT_EQ(emu->ReceivedCommands().size(), 5u);

    form.reset();  // the tool ends and saves its settings
    Start();
    EXPECT_EQ(History(), (QStringList{"sn", "state", "version"}));
    EXPECT_TRUE(form->edtTermCmd->currentText().isEmpty());
}

TEST_F(TerminalWindowTest, EnterSendsAndTheNextTypingStartsTheNextCommand) {
    // Return and the keypad's Enter, each pressed after typing.
    Type("state");
    Press(Qt::Key_Return);
    EXPECT_EQ(emu->ReceivedCommands(), (std::vector<std::string>{"state"}));
    EXPECT_EQ(QApplication::focusWidget(), form->edtTermCmd);
    // The command just sent is selected, so typing replaces it rather than running on.
    QTest::keyClicks(QApplication::focusWidget(), "version");
    Press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(emu->ReceivedCommands(), (std::vector<std::string>{"state", "version"}));
    EXPECT_EQ(History(), (QStringList{"version", "state"}));
    EXPECT_TRUE(View().contains("^MODE: FIRM\n*\n* OK")) << View().toStdString();
    EXPECT_FALSE(kvxtest::SaveScreenshot(*form, QStringLiteral("terminal-enter")).isEmpty());
}

TEST_F(TerminalWindowTest, WhatIsTypedGoesOutAsTyped) {
    // Commands that begin like one in the history, or differ from it only in letter case.
    emu->AddFault(Fault::Respond(Reply::Ok()).ForWord("rst").Always());
    for (const char* earlier : {"rst m=boot", "state", "version"})
        Send(QString::fromLatin1(earlier));
    struct Case {
        const char* typed;
        bool byEnter;  // else by a click on Send
    };
    for (const Case& c : {Case{"rst", false}, Case{"st", false}, Case{"VERSION", false},
                          Case{"rst", true}, Case{"VERSION", true}}) {
        SCOPED_TRACE(std::string(c.typed) + (c.byEnter ? " by Enter" : " by Send"));
        emu->ClearReceived();
        Type(QString::fromLatin1(c.typed));
        EXPECT_EQ(form->edtTermCmd->currentText().toStdString(), c.typed);
        if (c.byEnter) {
            Press(Qt::Key_Return);
        } else {
            ClickOn(form->btnTermSend);
            ASSERT_TRUE(WaitSettled(*form));
        }
        EXPECT_EQ(emu->ReceivedCommands(), (std::vector<std::string>{c.typed}));
    }
}

TEST_F(TerminalWindowTest, ArrowKeysWalkTheHistoryAsInAShell) {
    SendTyped({"sn", "state", "version"});
    ASSERT_EQ(History(), (QStringList{"version", "state", "sn"}));

    // The box emptied after a send: Up recalls the newest, then the ones before, and stops at
    // the oldest; Down walks back and ends on the empty box.
    Type("");
    Walk({{Qt::Key_Up, "version"},
          {Qt::Key_Up, "state"},
          {Qt::Key_Up, "sn"},
          {Qt::Key_Up, "sn"},
          {Qt::Key_Down, "state"},
          {Qt::Key_Down, "version"},
          {Qt::Key_Down, ""},
          {Qt::Key_Down, ""},
          {Qt::Key_Up, "version"},
          {Qt::Key_Up, "state"}});
    // Return sends what the box shows; the list stays newest first.
    emu->ClearReceived();
    Press(Qt::Key_Return);
    EXPECT_EQ(emu->ReceivedCommands(), (std::vector<std::string>{"state"}));
    EXPECT_EQ(History(), (QStringList{"state", "version", "sn"}));

    // The box still shows the command just sent: Up goes on to the one before it rather than
    // showing it again.
    ASSERT_EQ(Shown(), "state");
    Walk({{Qt::Key_Up, "version"}});

    // A command picked from the drop-down list is where Up and Down go on from.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->edtTermCmd->view()->isVisible(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->edtTermCmd->view()->isVisible(); }));
    ASSERT_EQ(Shown(), "sn");
    Walk({{Qt::Key_Down, "version"}});
}

TEST_F(TerminalWindowTest, TypingEndsTheHistoryWalk) {
    SendTyped({"sn", "state", "version"});
    ASSERT_EQ(History(), (QStringList{"version", "state", "sn"}));

    // Walked back to the oldest, the fitter starts a new command over it: Up recalls the
    // newest, and Down past it gives back what was typed.
    Type("");
    Walk({{Qt::Key_Up, "version"}, {Qt::Key_Up, "state"}, {Qt::Key_Up, "sn"}});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "sta");
    ASSERT_EQ(Shown(), "sta");
    Walk({{Qt::Key_Up, "version"}, {Qt::Key_Down, "sta"}});

    // A walk begun from a half-typed command ends on it again, not on an empty box.
    Type("pget c=");
    Walk({{Qt::Key_Up, "version"},
          {Qt::Key_Up, "state"},
          {Qt::Key_Down, "version"},
          {Qt::Key_Down, "pget c="},
          {Qt::Key_Down, "pget c="}});
    // What the box shows is what goes out.
    QTest::keyClicks(QApplication::focusWidget(), "IMEI");
    emu->ClearReceived();
    Press(Qt::Key_Return);
    EXPECT_EQ(emu->ReceivedCommands(), (std::vector<std::string>{"pget c=IMEI"}));
}

TEST_F(TerminalWindowTest, AnswersNeverMoveTheViewSideways) {
    emu->AddFault(Fault::Respond(Reply::Ok({"^" + std::string(600, 'x')})).ForWord("dump"));
    form->resize(640, 480);
    Type("dump");
    Press(Qt::Key_Return);
    QScrollBar* across = form->mmoTerm->horizontalScrollBar();
    EXPECT_EQ(across->value(), 0);
    kvxtest::ClickGroove(*across, true);
    const int left = across->value();
    ASSERT_GT(left, 0);

    // The answer to the next command comes while the fitter looks at another page; back on the
    // terminal, the view is still where it was left.
    emu->AddFault(Fault::Delay(300ms).ForWord("state"));
    Type("state");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    kvxtest::OpenPage(*form->PageControl1, form->tsLog);
    ASSERT_TRUE(WaitSettled(*form));
    ASSERT_TRUE(View().endsWith("^MODE: FIRM\n*\n* OK")) << View().right(100).toStdString();
    kvxtest::OpenPage(*form->PageControl1, form->tsTerminal);
    ASSERT_EQ(form->PageControl1->currentWidget(), form->tsTerminal);
    QApplication::processEvents();
    EXPECT_EQ(across->value(), left);
}

TEST_F(TerminalWindowTest, CommandIsCleanedAndCyrillicGoesOutInWindows1251) {
    emu->AddFault(Fault::Respond(Reply::Ok()).ForWord("pset").Always());
    Send(u"\t pset c=APN\u00A0v='Тест' \r\n"_s);
    ASSERT_TRUE(emu->WaitForCommands(1, 2s));
    EXPECT_EQ(emu->ReceivedCommands()[0], "pset c=APN v='\xD2\xE5\xF1\xF2'");
    EXPECT_EQ(History(), (QStringList{u"pset c=APN v='Тест'"_s}));
    EXPECT_EQ(form->FTerminal.FTermCmd, u"pset c=APN v='Тест'"_s);
}

TEST_F(TerminalWindowTest, AcceptedLogModeCommandUpdatesTheLogMode) {
    const auto set = [](std::string_view args, kvxemu::UnitModel&) {
        return args.find("gnss") == std::string_view::npos ? Reply::Ok()
                                                           : Reply::Fail({"Invalid value"});
    };
    emu->Register("pset", set);
    emu->Register("PSET", set);
    Send("PSET C=LOG V=IMU");
    EXPECT_EQ(form->FLogMode, 1);
    Send("pset c=log v=gnss");  // refused: the mode stays
    EXPECT_EQ(form->FLogMode, 1);
    Send("pset c = log v = modemterm");
    EXPECT_EQ(form->FLogMode, 65);
    Send("pset c=apn v=1");
    EXPECT_EQ(form->FLogMode, 65);
}

TEST_F(TerminalWindowTest, OverlongCommandLineLeavesTheTerminalUsable) {
    // The command box holds at most 32767 characters, as the system's own edit boxes do; what
    // it holds goes out as one line, which the unit refuses.
    Send(QString(64 * 1024, u'x'), 15s);
    ASSERT_TRUE(emu->WaitForCommands(1, 2s));
    EXPECT_EQ(emu->ReceivedCommands()[0], std::string(32767, 'x'));
    EXPECT_TRUE(History().isEmpty());
    EXPECT_TRUE(form->FConnected);
    Send("state");
    EXPECT_EQ(History(), (QStringList{"state"}));
    EXPECT_TRUE(View().endsWith("^MODE: FIRM\n*\n* OK")) << View().right(200).toStdString();
}

TEST_F(TerminalWindowTest, UnansweredCommandLeavesTheTerminalUsable) {
    emu->AddFault(Fault::NoAnswer().ForWord("sn"));
    const auto start = std::chrono::steady_clock::now();
    Send("sn", 15s);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 7900ms);
    EXPECT_TRUE(History().isEmpty());
    Send("state");
    EXPECT_EQ(History(), (QStringList{"state"}));
}

TEST_F(TerminalWindowTest, TerminalWorksWithTheBootLoader) {
    emu->WithUnit([](kvxemu::UnitModel& unit) { unit.mode = kvxemu::UnitMode::Boot; });
    form->btnCommonRefresh->click();
    ASSERT_TRUE(WaitSettled(*form));
    ASSERT_EQ(form->FDevState, kvx::TSTATE_BOOT);
    EXPECT_TRUE(form->btnTermSend->isEnabled());
    EXPECT_FALSE(form->btnModemInfoRequest->isEnabled());
    emu->ClearReceived();
    Send("state");
    EXPECT_TRUE(View().contains("^MODE: BOOT")) << View().toStdString();
}

TEST_F(TerminalWindowTest, ModemInformationIsReadAgain) {
    emu->AddFault(Fault::Respond(Reply::Ok({"Name: ICCID"})).ForParams({"ICCID"}));
    emu->WithUnit([](kvxemu::UnitModel& unit) { unit.params["IMEI"] = "490154203237518"; });
    form->btnModemInfoRequest->click();
    ASSERT_TRUE(WaitSettled(*form));
    EXPECT_EQ(form->edtIMEI->text(), "490154203237518");
    EXPECT_EQ(form->edtICCID->text(), "???");
    EXPECT_EQ(form->edtIMSI->text(), "250991234567890");
    EXPECT_EQ(form->FDevICCID, "???");
    EXPECT_EQ(emu->ReceivedCommands(),
              (std::vector<std::string>{"pget c=IMEI", "pget c=ICCID", "pget c=IMSI"}));
    // Its traffic is not echoed in the terminal view.
    EXPECT_FALSE(View().contains("IMEI"));
}

TEST_F(TerminalWindowTest, TerminalPageScreenshot) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (const char* command : {"?", "state", "version", "pget c=IMEI", "bogus"})
        Send(QString::fromLatin1(command));
    form->edtTermCmd->setEditText("pget c=log");
    QTest::qWait(50);
    EXPECT_FALSE(kvxtest::SaveScreenshot(*form, QStringLiteral("terminal-page")).isEmpty());
}

}  // namespace
