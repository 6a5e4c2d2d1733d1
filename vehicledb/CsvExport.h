#pragma once

#include <QByteArray>
#include <QString>

#include "vehicledb/ListRow.h"

namespace kvx {

// The CSV file of the listed rows: UTF-8 with its byte-order mark, one line per row joined by
// CR LF (none after the last), five fields separated by ";": ICCID, VIN, an empty field, brand
// and model joined by a blank, colour. A field that holds a ";", a quote or a line break is
// quoted, its quotes doubled, so that it reads back as one field. A field that begins with = + - @,
// a tab or a carriage return is written after an apostrophe, so that a spreadsheet shows it as
// text rather than running it as a formula.
QByteArray CsvBytes(const ListRows& rows);

// Writes CsvBytes(rows) to path; the old file is replaced only once the new one is whole.
// Returns an empty string, or the reason it failed.
QString ExportCsv(const QString& path, const ListRows& rows);

}  // namespace kvx
