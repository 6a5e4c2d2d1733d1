// The terminal page: the view of what the unit answers, and the command line along the bottom.
#include <QComboBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/MainForm.h"
#include "ui/SettingsFiles.h"

void TMainForm::BuildTerminalPage() {
    mmoTerm = new QPlainTextEdit(tsTerminal);
    mmoTerm->setObjectName(QStringLiteral("mmoTerm"));
    mmoTerm->setReadOnly(true);
    mmoTerm->setLineWrapMode(QPlainTextEdit::NoWrap);

    // The items are the command history, newest first. Our own code keeps the list (moving a
    // repeated command up, dropping the oldest), so typing never adds items by itself.
    edtTermCmd = new QComboBox(tsTerminal);
    edtTermCmd->setObjectName(QStringLiteral("edtTermCmd"));
    edtTermCmd->setEditable(true);
    edtTermCmd->setInsertPolicy(QComboBox::NoInsert);
    edtTermCmd->setMaxCount(kvx::kTermHistoryMax);
    edtTermCmd->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* layout = new QVBoxLayout(tsTerminal);
    layout->addWidget(mmoTerm, 1);
    auto* commandLine = new QHBoxLayout;
    commandLine->setObjectName(QStringLiteral("layTermCommandLine"));
    commandLine->addWidget(edtTermCmd, 1);
    layout->addLayout(commandLine);
}
