/*
 * Shows a file dialog described by Delphi-style "description|pattern" fields. QtFilter turns the
 * pairs into Qt's ";;"-separated name filters. Execute passes those, the default suffix, the
 * starting filter and a proposed name to a QFileDialog. Only on confirmation does it write the
 * chosen path back to FileName. A set Responder replaces the whole dialog.
 */
#include "ui/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace kvx {

QString TFileDialog::QtFilter() const {
    // "*.*" means every file in these filters, but in Qt's dialogs only names with a dot.
    static const QRegularExpression kAnyName(QStringLiteral(R"((^|[\s(;])\*\.\*(?=$|[\s);]))"));
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read in pairs; a trailing description without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The description normally names its patterns already; add them when it does not.
        QString filter = parts[i].contains(QLatin1Char('('))
                             ? parts[i]
                             : QStringLiteral("%1 (%2)")
                                   .arg(parts[i], parts[i + 1])
                                   .replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << filter.replace(kAnyName, QStringLiteral("\\1*"));
    }
    return filters.join(QStringLiteral(";;"));
}

bool TFileDialog::Execute(QWidget* owner) {
    if (Responder)
        return Responder(*this);

    QFileDialog dialog(owner);
    dialog.setAcceptMode(kind_ == Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(kind_ == Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(QtFilter().split(QStringLiteral(";;")));
    const QStringList names = dialog.nameFilters();
    // An index outside the filter list leaves Qt's default selection.
    if (FilterIndex >= 0 && FilterIndex < names.size())
        dialog.selectNameFilter(names[FilterIndex]);
    dialog.setDefaultSuffix(DefaultExt);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    // Cancel, or an accept with no file, leaves FileName as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    return true;
}

}  // namespace kvx
