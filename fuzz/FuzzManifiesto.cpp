// The manifest reader that `quorvat-run --verificar` uses on a file anyone may have put in
// the folder: it must refuse or read any bytes without crashing, however deep they nest, and
// what it reads must name only files of the manifest's own folder, printed without a control
// character; so must the lines that compare its balance with a run's.
#include "runtime/Exceptions.h"
#include "runtime/AccountBalance.h"
#include "runtime/Manifest.h"

#include <QByteArray>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace {

bool sinControles(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F)) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    rt::Manifest m;
    try {
        m = rt::parseManifest(bytes, QStringLiteral("m.json"));
    } catch (const rt::Exception&) {
        return 0;
    }
    for (const rt::Manifest::File& f : m.files) {
        if (f.name.isEmpty() || f.name == QLatin1String(".") || f.name == QLatin1String("..") || f.name.contains(QLatin1Char('/')) ||
            f.name.contains(QChar(0)))
            __builtin_trap();
        rt::ManifestCheck c;
        c.name = f.name;
        c.status = rt::ManifestCheck::Status::Changed;
        c.detail = f.facts.sha256;
        if (!sinControles(c.line())) __builtin_trap();
    }
    // A balance read back compares with any other without a line break in what it prints.
    QList<rt::AccountTotals> cuentas;
    if (m.accounts && rt::Manifest::accountTotals(*m.accounts, cuentas)) {
        const QStringList lineas = rt::changeLines(m.end, rt::accountChanges(cuentas, {}), QLatin1Char(','), QLatin1Char('.'));
        for (const QString& l : lineas)
            if (!sinControles(l)) __builtin_trap();
    }
    return 0;
}
