// The host's parameter text: any text splits without a crash or a hang, and no plain
// parameter keeps the filter fragment's "AND".
#include "plugin/ParamParser.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList params;
    cnmplimo::parseParameters(text, params);
    for (const QString& p : params)
        if (p.size() >= 3 && p.left(3).compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0 &&
            p[0].unicode() < 128 && p[1].unicode() < 128 && p[2].unicode() < 128)
            __builtin_trap();
    return 0;
}
