#pragma once

#include <QLocale>

#include "vehicledb/ListRow.h"
#include "vehicledb/VehicleDatabase.h"

namespace kvx {

// Shows stored dates as the list shows them: the locale's short date and, unless it is exactly
// midnight, a blank and the time with seconds. A text that is no date is shown as it is. The
// formats are looked up once, for the many rows of a listing.
class ListedDateFormatter {
public:
    explicit ListedDateFormatter(const QLocale& locale);
    QString operator()(const QString& stored) const;

private:
    QLocale locale_;
    QString dateFormat_;
    QString timeFormat_;
};

// A stored date text ("yyyy-MM-dd HH:mm:ss") read back; invalid when the text is not one.
QDateTime ParseDateText(const QString& stored);

// A database row as the viewer lists it.
ListRow ToListRow(VehicleRecord&& record, const ListedDateFormatter& date);

}  // namespace kvx
