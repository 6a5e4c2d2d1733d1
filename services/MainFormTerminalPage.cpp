// The terminal page: the view of what the unit answers, the command line along the bottom, and
// the sending of a typed command.
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MainForm.h"
#include "services/TerminalCommand.h"
#include "ui/SettingsFiles.h"
#include "ui/TextViewLines.h"

using kvx::TextRole;

namespace {

QStringList HistoryOf(const QComboBox& box) {
    QStringList history;
    history.reserve(box.count());
    for (int i = 0; i < box.count(); ++i)
        history.append(box.itemText(i));
    return history;
}

// Shows a history entry in the command box, or for HistoryCursor::kTypedLine the box's own line.
void ShowHistoryEntry(QComboBox& box, const kvx::HistoryCursor& cursor) {
    box.setCurrentIndex(cursor.Position());
    if (cursor.Position() == kvx::HistoryCursor::kTypedLine)
        box.setEditText(cursor.TypedLine());
}

// Hands the keys typed in the command box to the window before the box handles them. It watches
// the combo box itself: the box has the focus (its line edit only stands in for it) and passes
// keys on to the line edit directly, past any filter there.
class CommandLineKeys : public QObject {
public:
    explicit CommandLineKeys(TMainForm* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // The box's own Up and Down step through its items from the selected one, which after
        // an edit is no longer what the box shows; the history walks as in a shell instead.
        // Alt with an arrow still opens the list.
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            WalkHistory(key->key() == Qt::Key_Up);
            return true;
        }
        // Enter reaches us as a key, not as a character; it stands for the carriage return.
        const QChar c = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                            ? QChar(u'\r')
                            : (key->text().size() == 1 ? key->text()[0] : QChar());
        return !c.isNull() && form_->edtTermCmdKeyPress(c);
    }

private:
    void WalkHistory(bool older) {
        QComboBox& box = *form_->edtTermCmd;
        kvx::HistoryCursor& cursor = form_->FTerminal.FHistoryCursor;
        const QStringList history = HistoryOf(box);
        const bool moved = older ? cursor.Older(history, box.currentText()).has_value()
                                 : cursor.Newer(history).has_value();
        if (moved)
            ShowHistoryEntry(box, cursor);
    }

    TMainForm* form_;
};

}  // namespace

void TMainForm::BuildTerminalPage() {
    mmoTerm = new QPlainTextEdit(tsTerminal);
    mmoTerm->setObjectName(QStringLiteral("mmoTerm"));
    kvx::SetUpLineView(*mmoTerm);

    // The items are the command history, newest first. Our own code keeps the list (moving a
    // repeated command up, dropping the oldest), so typing never adds items by itself.
    edtTermCmd = new QComboBox(tsTerminal);
    edtTermCmd->setObjectName(QStringLiteral("edtTermCmd"));
    edtTermCmd->setEditable(true);
    edtTermCmd->setInsertPolicy(QComboBox::NoInsert);
    edtTermCmd->setMaxCount(kvx::kTermHistoryMax);
    edtTermCmd->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A terminal sends exactly what was typed. The box's own completer would fill a typed
    // prefix out to a remembered command ("rst" to "rst m=boot") and, being case-blind, make
    // the box pick a remembered command of other letter case when it loses the focus. The
    // history stays on the arrow keys and in the list.
    edtTermCmd->setCompleter(nullptr);
    edtTermCmd->installEventFilter(new CommandLineKeys(this));
    connect(edtTermCmd, &QComboBox::activated, this,
            [this](int index) { FTerminal.FHistoryCursor.MoveTo(index); });
    // Only the user's own edits: the box's text set by the walk or by a send is no typing.
    connect(edtTermCmd->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& line) { FTerminal.FHistoryCursor.Typed(line); });

    btnTermSend = new QPushButton(tsTerminal);
    btnTermSend->setObjectName(QStringLiteral("btnTermSend"));
    btnTermSend->setIcon(FIcons.Icon(QStringLiteral("send_message")));
    connect(btnTermSend, &QPushButton::clicked, this, &TMainForm::btnTermSendClick);

    FTerminal.btnTermClear = new QPushButton(tsTerminal);
    FTerminal.btnTermClear->setObjectName(QStringLiteral("btnTermClear"));
    FTerminal.btnTermClear->setIcon(FIcons.Icon(QStringLiteral("Clear")));
    connect(FTerminal.btnTermClear, &QPushButton::clicked, this, &TMainForm::btnTermClearClick);

    auto* layout = new QVBoxLayout(tsTerminal);
    layout->addWidget(mmoTerm, 1);
    auto* commandLine = new QHBoxLayout;
    commandLine->setObjectName(QStringLiteral("layTermCommandLine"));
    commandLine->addWidget(edtTermCmd, 1);
    commandLine->addWidget(btnTermSend);
    commandLine->addWidget(FTerminal.btnTermClear);
    layout->addLayout(commandLine);

    FTexts.insert(
        FTexts.end(),
        {
            {btnTermSend, TextRole::Caption, "TabTerminalBtnSendCaption", "Отправить"},
            {btnTermSend, TextRole::Hint, "TabTerminalBtnSendHint", "Отправить команду устройству"},
            {FTerminal.btnTermClear, TextRole::Hint, "TabTerminalBtnClearHint",
             "Очистить окно терминала"},
        });
}

void TMainForm::btnTermSendClick() {
    if (!FConnected || FUILocked)
        return;
    FTerminal.FTermCmd = kvx::CleanTerminalCommand(edtTermCmd->currentText());
    if (FTerminal.FTermCmd.isEmpty())
        return;
    FTerminal.FHistoryCursor.Reset();
    // The unit's answer, terminator lines included, shows in the terminal view as it arrives.
    StartDeviceOperation({.echoTerminal = true, .run = [this, command = FTerminal.FTermCmd] {
                              if (kvx::SendTerminalCommand(*this, command) == kvx::RECV_OK)
                                  Synchronize([this] { TerminalStep(); });
                          }});
}

void TMainForm::TerminalStep() {
    if (const std::optional<quint8> mode = kvx::LogModeSetBy(FTerminal.FTermCmd)) {
        FLogMode = *mode;
        ShowLogMode();
    }

    QStringList history = HistoryOf(*edtTermCmd);
    const kvx::HistoryChange change =
        kvx::AddToHistory(history, FTerminal.FTermCmd, kvx::kTermHistoryMax);
    if (change.modified) {
        const QString typed = edtTermCmd->currentText();
        edtTermCmd->clear();
        edtTermCmd->addItems(history);
        if (change.selectFirst) {
            edtTermCmd->setCurrentIndex(0);
        } else {
            edtTermCmd->setCurrentIndex(-1);
            edtTermCmd->setEditText(typed);
        }
        FTermListModified = true;
    }
    // The next typing replaces the command just sent.
    edtTermCmd->lineEdit()->selectAll();
}

bool TMainForm::edtTermCmdKeyPress(QChar Key) {
    if (Key != u'\r')
        return false;
    btnTermSendClick();
    edtTermCmd->setFocus();
    return true;
}

void TMainForm::btnTermClearClick() {
    mmoTerm->clear();
}
