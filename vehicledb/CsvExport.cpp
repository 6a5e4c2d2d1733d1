#include "vehicledb/CsvExport.h"

#include "storage/AtomicFile.h"

namespace kvx {

namespace {

// Spreadsheets run a cell that begins with one of these as a formula; a tab or a carriage return
// in front is dropped before they look.
bool MightRunAsFormula(const QString& value) {
    return !value.isEmpty() && QStringView(u"=+-@\t\r").contains(value.front());
}

QString CsvField(const QString& value) {
    // The apostrophe makes a spreadsheet show the text instead of running it, and is not shown.
    QString field = MightRunAsFormula(value) ? u'\'' + value : value;
    const bool quote = field.contains(u';') || field.contains(u'"') || field.contains(u'\r') ||
                       field.contains(u'\n');
    if (!quote)
        return field;
    field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

}  // namespace

QByteArray CsvBytes(const ListRows& rows) {
    QByteArray bytes("\xEF\xBB\xBF");
    bool first = true;
    for (const ListRow& row : rows) {
        if (!first)
            bytes += "\r\n";
        first = false;
        const QString brandModel = (row[colBrand] + u' ' + row[colModel]).trimmed();
        const QString line = CsvField(row[colIccid]) + u';' + CsvField(row[colVin]) +
                             QStringLiteral(";;") + CsvField(brandModel) + u';' +
                             CsvField(row[colColor]);
        bytes += line.toUtf8();
    }
    return bytes;
}

QString ExportCsv(const QString& path, const ListRows& rows) {
    return WriteFileAtomically(path, CsvBytes(rows));
}

}  // namespace kvx
