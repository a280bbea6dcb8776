#include "Timestamp.h"

#include <QDateTime>

namespace rt {

QString isoNow() {
    const QDateTime now = QDateTime::currentDateTime();
    QString text = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
    // Qt writes "Z" for UTC; the offset form reads the same everywhere.
    if (text.endsWith(QLatin1Char('Z'))) {
        text.chop(1);
        text += QStringLiteral("+00:00");
    }
    return text;
}

} // namespace rt
