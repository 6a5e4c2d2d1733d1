#include "vehicledb/VehicleList.h"

#include <QDateTime>

namespace kvx {

QString ListedDateText(const QString& stored, const QLocale& locale) {
    const QDateTime time = QDateTime::fromString(stored, QLatin1String(kDateTextFormat));
    if (!time.isValid())
        return stored;
    QString text = locale.toString(time.date(), QLocale::ShortFormat);
    if (time.time() != QTime(0, 0)) {
        // The long time format would add the time zone, which the stored text does not know.
        QString format = locale.timeFormat(QLocale::LongFormat);
        format.remove(QLatin1Char('t')).replace(QStringLiteral("()"), QString());
        text += u' ' + locale.toString(time.time(), format.trimmed());
    }
    return text;
}

ListRow ToListRow(VehicleRecord&& r, const QLocale& locale) {
    return {std::move(r.vin),   ListedDateText(r.date, locale),
            std::move(r.iccid), std::move(r.imei),
            std::move(r.type),  std::move(r.brand),
            std::move(r.model), std::move(r.color),
            std::move(r.fuel)};
}

}  // namespace kvx
