#include "vehicledb/VehicleList.h"

#include <QDateTime>

namespace kvx {

namespace {

// The number written by count digits at text[at], or -1.
int Digits(const QString& text, int at, int count) {
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

}  // namespace

QDateTime ParseDateText(const QString& stored) {
    // Parsed by hand: a listing reads many thousands of them, and the generic parser is slow.
    if (stored.size() != 19 || stored[4] != u'-' || stored[7] != u'-' || stored[10] != u' ' ||
        stored[13] != u':' || stored[16] != u':')
        return {};
    const QDate date(Digits(stored, 0, 4), Digits(stored, 5, 2), Digits(stored, 8, 2));
    const int hour = Digits(stored, 11, 2);
    const int minute = Digits(stored, 14, 2);
    const int second = Digits(stored, 17, 2);
    if (!date.isValid() || !QTime::isValid(hour, minute, second, 0))
        return {};
    return QDateTime(date, QTime(hour, minute, second));
}

ListedDateFormatter::ListedDateFormatter(const QLocale& locale)
    : locale_(locale),
      dateFormat_(locale.dateFormat(QLocale::ShortFormat)),
      timeFormat_(locale.timeFormat(QLocale::LongFormat)) {
    // The long time format would add the time zone, which the stored text does not know.
    timeFormat_.remove(QLatin1Char('t')).replace(QStringLiteral("()"), QString());
    timeFormat_ = timeFormat_.trimmed();
}

QString ListedDateFormatter::operator()(const QString& stored) const {
    const QDateTime time = ParseDateText(stored);
    if (!time.isValid())
        return stored;
    QString text = locale_.toString(time.date(), dateFormat_);
    if (time.time() != QTime(0, 0))
        text += u' ' + locale_.toString(time.time(), timeFormat_);
    return text;
}

ListRow ToListRow(VehicleRecord&& r, const ListedDateFormatter& date) {
    return {std::move(r.vin),   date(r.date),       std::move(r.iccid),
            std::move(r.imei),  std::move(r.type),  std::move(r.brand),
            std::move(r.model), std::move(r.color), std::move(r.fuel)};
}

}  // namespace kvx
