// The regional date reader: any text under any short-date mask reads or is refused,
// without a crash, and what reads is a date the calendar has.
#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Up to the first newline: the mask; the rest: the text typed.
    const QString all = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype nl = all.indexOf(QLatin1Char('\n'));
    rt::FormatSettings fs;
    fs.ShortDateFormat = nl < 0 ? QStringLiteral("dd/mm/yyyy") : all.left(nl);
    fs.DecimalSeparator = QLatin1Char('.');
    fs.ThousandSeparator = QLatin1Char(',');
    rt::setFormatSettings(fs);
    const QString text = nl < 0 ? all : all.mid(nl + 1);

    rt::TDateTime d = 0;
    if (rt::TryStrToDate(text, d)) {
        uint16_t y, m, day;
        rt::DecodeDate(d, y, m, day);
        if (y < 1 || y > 9999 || m < 1 || m > 12 || day < 1 || day > rt::DaysInMonth(y, m)) __builtin_trap();
        (void)rt::DateToStr(d);
    }
    try {
        (void)rt::StrToDateTime(text);
    } catch (const rt::Exception&) {
    }
    return 0;
}
