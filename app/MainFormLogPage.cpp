// The log page (the tool's own lines and the unit's log stream) and the service log pane of the
// common page with its pop-up menu.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/LogFiles.h"
#include "app/MainForm.h"
#include "app/RtfWriter.h"
#include "app/StatusPanels.h"
#include "services/ServiceLogPane.h"
#include "storage/AtomicFile.h"
#include "text/LangText.h"
#include "ui/TextViewLines.h"

using kvx::GetLangText;
using kvx::TextRole;

namespace {

constexpr int kLogMaxLines = 2000;
// Lines of the unit's log stream reach the view at most this long after they arrived.
constexpr int kLogFlushMs = 25;
// Under a flood, the view is replaced this often.
constexpr int kLogFloodFlushMs = 200;
// The most the log port's handler reads in one go.
constexpr qint64 kLogReadChunk = 16 * 1024;

QPushButton* NewButton(QWidget* parent, const char* name, const QIcon& icon) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(icon);
    return button;
}

}  // namespace

namespace kvx {

// Ctrl+A selects the whole view and Ctrl+C copies the selection, in the read-only views.
class ViewKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            auto* view = qobject_cast<QPlainTextEdit*>(watched);
            if (view != nullptr && (key->modifiers() & Qt::ControlModifier) != 0) {
                if (key->key() == Qt::Key_A)
                    view->selectAll();
                if (key->key() == Qt::Key_C)
                    view->copy();
            }
        }
        return false;
    }
};

}  // namespace kvx

void TMainForm::BuildLogPage() {
    mmoLog = new QPlainTextEdit(tsLog);
    mmoLog->setObjectName(QStringLiteral("mmoLog"));
    kvx::SetUpLineView(*mmoLog);
    mmoLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    chkLogAutoscroll = new QCheckBox(tsLog);
    chkLogAutoscroll->setObjectName(QStringLiteral("chkLogAutoscroll"));
    chkLogAutoscroll->setChecked(true);
    chkLogPause = new QCheckBox(tsLog);
    chkLogPause->setObjectName(QStringLiteral("chkLogPause"));
    btnSaveLog = NewButton(tsLog, "btnSaveLog", FIcons.Icon(QStringLiteral("Save")));
    btnClearLog = NewButton(tsLog, "btnClearLog", FIcons.Icon(QStringLiteral("Clear")));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkLogAutoscroll);
    bottom->addWidget(chkLogPause);
    // The unit's log mode, shown only while it sends a log.
    lblLogMode = new QLabel(tsLog);
    lblLogMode->setObjectName(QStringLiteral("lblLogMode"));
    lblLogMode->setEnabled(false);
    lblLogMode->hide();
    bottom->addSpacing(12);
    bottom->addWidget(lblLogMode);
    bottom->addStretch(1);
    bottom->addWidget(btnSaveLog);
    bottom->addWidget(btnClearLog);
    auto* layout = new QVBoxLayout(tsLog);
    layout->addWidget(mmoLog, 1);
    layout->addLayout(bottom);

    FTexts.insert(
        FTexts.end(),
        {
            {chkLogAutoscroll, TextRole::Caption, "TabLogChkAutoscrollCaption", "Автопрокрутка"},
            {chkLogAutoscroll, TextRole::Hint, "TabLogChkAutoscrollHint", ""},
            {chkLogPause, TextRole::Caption, "TabLogChkPauseCaption", "Пауза"},
            {chkLogPause, TextRole::Hint, "TabLogChkPauseHint", ""},
            {btnSaveLog, TextRole::Caption, "TabLogBtnSaveLogCaption", "Сохранить..."},
            {btnSaveLog, TextRole::Hint, "TabLogBtnSaveLogHint", "Сохранить лог в файл"},
            {btnClearLog, TextRole::Caption, "TabLogBtnClearLogCaption", "Очистить"},
            {btnClearLog, TextRole::Hint, "TabLogBtnClearLogHint", "Очистить окно лога"},
        });

    connect(chkLogAutoscroll, &QCheckBox::clicked, this, &TMainForm::chkLogAutoscrollClick);
    connect(chkLogPause, &QCheckBox::clicked, this, &TMainForm::chkLogPauseClick);
    connect(btnClearLog, &QPushButton::clicked, this, &TMainForm::btnClearLogClick);
    connect(btnSaveLog, &QPushButton::clicked, this, &TMainForm::btnSaveLogClick);
}

void TMainForm::BuildServiceLogPane() {
    reUpdateLog = new kvx::ServiceLogView(*FFrames, tsCommon);
    reUpdateLog->setObjectName(QStringLiteral("reUpdateLog"));
    reUpdateLog->setReadOnly(true);
    reUpdateLog->setLineWrapMode(QTextEdit::NoWrap);
    reUpdateLog->setAutoFillBackground(true);
    QFont font = reUpdateLog->font();
    font.setPointSize(8);
    // The pane's lines are Latin and Cyrillic text that needs no shaping; laying out a listing of
    // hundreds of lines through the shaper cost the window more than the listing's exchanges.
    font.setStyleStrategy(QFont::PreferNoShaping);
    reUpdateLog->setFont(font);
    reUpdateLog->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    miReSaveToFile = PopupMenu1->addAction(FIcons.Icon(QStringLiteral("Save")), QString());
    miReSaveToFile->setObjectName(QStringLiteral("miReSaveToFile"));
    PopupMenu1->addSeparator();
    miReClear = PopupMenu1->addAction(FIcons.Icon(QStringLiteral("Clear")), QString());
    miReClear->setObjectName(QStringLiteral("miReClear"));
    FTexts.insert(
        FTexts.end(),
        {
            {miReSaveToFile, TextRole::Caption, "CommonLogMenuSave", "&Сохранить в файл..."},
            {miReClear, TextRole::Caption, "CommonLogMenuClear", "&Очистить"},
        });
    connect(reUpdateLog, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu1->popup(reUpdateLog->viewport()->mapToGlobal(pos));
    });
    connect(miReSaveToFile, &QAction::triggered, this, &TMainForm::miReSaveToFileClick);
    connect(miReClear, &QAction::triggered, this, &TMainForm::miReClearClick);
}

void TMainForm::InstallLogViewHook() {
    auto* keys = new kvx::ViewKeys(this);
    mmoLog->installEventFilter(keys);
    mmoTerm->installEventFilter(keys);
}

void TMainForm::Log(const QString& S) {
    Synchronize([&] {
        FlushLogLines();
        AddLogLines({S});
    });
}

void TMainForm::LogError(const QString& S) {
    Synchronize([&] {
        if (!FLastErr) {
            FLastErr = true;
            StatusBar1->setPanelText(4, S);
        }
        FlushLogLines();
        AddLogLines({S});
    });
}

void TMainForm::AddLogLines(const QStringList& lines) {
    if (lines.isEmpty())
        return;
    QScrollBar* bar = mmoLog->verticalScrollBar();
    const int top = bar->value();
    const int dropped = kvx::AppendLines(*mmoLog, lines, kLogMaxLines);
    if (FLogAutoscroll) {
        bar->setValue(bar->maximum());
    } else {
        // The view stays on the lines the user was reading, as far as they are still there.
        FPreventLogScroll = true;
        bar->setValue(std::max(0, top - dropped));
        FPreventLogScroll = false;
    }
}

void TMainForm::ComPort2RxChar() {
    FLogReadQueued = false;
    // A bounded piece per turn of the event loop: a unit that floods its log must not keep the
    // window from everything else.
    const QByteArray bytes = ComPort2->read(kLogReadChunk);
    if (bytes.isEmpty())
        return;
    FLogLines.Feed(bytes, FLogPause, [this](const QString& line) {
        FPendingLogLines << line;
        // Only the newest lines can stay in the view anyway.
        if (FPendingLogLines.size() > kLogMaxLines)
            FPendingLogLines.removeFirst();
    });
    // The lines of a short interval go into the view together, so that a unit that logs without
    // pause does not have the view lay itself out every few lines.
    if (!FPendingLogLines.isEmpty() && !FLogFlushTimer.isActive())
        FLogFlushTimer.start(kLogFlushMs, this);
    // A flood fills the view several times over between two flushes; then fewer, larger
    // replacements of the view do, since nobody reads that fast.
    if (FPendingLogLines.size() >= kLogMaxLines && FLogFlushTimer.isActive() && !FLogFlooding) {
        FLogFlooding = true;
        FLogFlushTimer.start(kLogFloodFlushMs, this);
    }
    if (ComPort2->bytesAvailable() > 0 && !FLogReadQueued) {
        FLogReadQueued = true;
        QMetaObject::invokeMethod(this, &TMainForm::ComPort2RxChar, Qt::QueuedConnection);
    }
}

void TMainForm::FlushLogLines() {
    FLogFlushTimer.stop();
    FLogFlooding = false;
    if (FPendingLogLines.isEmpty())
        return;
    AddLogLines(FPendingLogLines);
    FPendingLogLines.clear();
}

void TMainForm::chkLogAutoscrollClick() {
    if (chkLogAutoscroll->isChecked() == FLogAutoscroll)
        return;
    FLogAutoscroll = chkLogAutoscroll->isChecked();
    if (!FLogAutoscroll)
        mmoLog->verticalScrollBar()->setValue(mmoLog->verticalScrollBar()->maximum());
}

void TMainForm::chkLogPauseClick() {
    FLogPause = chkLogPause->isChecked();
}

void TMainForm::btnClearLogClick() {
    // Lines received but not drawn yet belong to what is cleared.
    FLogFlushTimer.stop();
    FPendingLogLines.clear();
    FLogFlooding = false;
    mmoLog->clear();
}

void TMainForm::btnSaveLogClick() {
    SaveDialog1.Filter =
        QStringLiteral("%1 (*.txt)|*.txt|%2 (*.*)|*.*")
            .arg(GetLangText(QStringLiteral("LogFiles"), QStringLiteral("Лог файлы")),
                 GetLangText(QStringLiteral("AllFiles"), QStringLiteral("Все файлы")));
    SaveDialog1.DefaultExt = QStringLiteral("txt");
    SaveDialog1.FilterIndex = 0;
    SaveDialog1.FileName = kvx::LogFileName(QDateTime::currentDateTime(), QStringLiteral("txt"));
    if (!SaveDialog1.Execute(this))
        return;
    const QString error = kvx::SaveTextLines(SaveDialog1.FileName, kvx::ViewTextLines(*mmoLog));
    if (!error.isEmpty())
        MsgError(QStringLiteral("%1: %2").arg(SaveDialog1.FileName, error));
}

void TMainForm::miReClearClick() {
    if (FUILocked)
        return;
    reUpdateLog->ClearLines();
}

void TMainForm::miReSaveToFileClick() {
    if (FUILocked)
        return;
    // The pane is always saved as rich text.
    SaveDialog1.Filter = QStringLiteral("RichText (*.rtf)|*.rtf");
    SaveDialog1.DefaultExt = QStringLiteral("rtf");
    SaveDialog1.FilterIndex = 0;
    SaveDialog1.FileName = kvx::LogFileName(QDateTime::currentDateTime(), QStringLiteral("rtf"));
    if (!SaveDialog1.Execute(this))
        return;
    reUpdateLog->FlushLines();
    const QString error = kvx::WriteFileAtomically(SaveDialog1.FileName,
                                                   kvx::DocumentToRtf(*reUpdateLog->document(), 8));
    if (!error.isEmpty())
        MsgError(QStringLiteral("%1: %2").arg(SaveDialog1.FileName, error));
}
