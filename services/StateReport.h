// The plain-text state report: what the state page shows, for the clipboard or a file.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "services/StateView.h"

namespace kvx {

// The report of the page's values: fixed English labels, the values as shown, every line
// (the last, empty one included) ended by CR LF. Inputs whose LED is grey are left out.
QString BuildStateReport(const TStateView& page);

// The report as its file holds it: Windows-1251, no byte-order mark.
QByteArray EncodeStateReport(const QString& report);

// "KVX7_SN<serial>_<ddmmyyyy>_<hhmmss>_StateLog.txt" for the local time `at`.
QString StateReportFileName(const QString& serialNumber, const QDateTime& at);

}  // namespace kvx
