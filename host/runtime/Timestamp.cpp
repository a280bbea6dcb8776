/*
 * Writes the current time as ISO 8601 text with its offset, and turns such text into local time
 * for the operator.
 */
#include "Timestamp.h"

#include "DateTime.h"
#include "Regional.h"

#include <QDateTime>

namespace rt {

QString isoNow() {
    const QDateTime now = QDateTime::currentDateTime();
    // A plain local time would print without an offset, so the current one is fixed first.
    QString text = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
    // Qt writes "Z" for UTC; the offset form reads the same everywhere.
    if (text.endsWith(QLatin1Char('Z'))) {
        text.chop(1);
        text += QStringLiteral("+00:00");
    }
    return text;
}

QString readableTimestamp(const QString& iso) {
    const QDateTime leido = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!leido.isValid()) return iso;
    // Uses this machine's zone, not the text's: 08:15 at -05:00 shows as 13:15 under UTC.
    const QDateTime local = leido.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    const TDateTime valor = EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), 0);
    return FormatDateTime(formatSettings().ShortDateFormat + QStringLiteral(" hh:nn:ss"), valor);
}

} // namespace rt
