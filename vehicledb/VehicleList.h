#pragma once

#include <QLocale>

#include "vehicledb/ListRow.h"
#include "vehicledb/VehicleDatabase.h"

namespace kvx {

// A stored date as the list shows it: the locale's short date and, unless it is exactly
// midnight, a blank and the time with seconds. A text that is no date is shown as it is.
QString ListedDateText(const QString& stored, const QLocale& locale);

// A database row as the viewer lists it.
ListRow ToListRow(VehicleRecord&& record, const QLocale& locale);

}  // namespace kvx
