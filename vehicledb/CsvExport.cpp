#include "vehicledb/CsvExport.h"

#include "ui/AtomicFile.h"

namespace kvx {

namespace {

QString CsvField(const QString& value) {
    const bool quote = value.contains(u';') || value.contains(u'"') || value.contains(u'\r') ||
                       value.contains(u'\n');
    if (!quote)
        return value;
    QString quoted = value;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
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
