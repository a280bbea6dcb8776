// The journal of posts, which any tool or a crash may have left in any state: reading must
// never crash, and opening it for writing must keep every whole line (a last one without
// its line feed included), cut only a broken tail, and leave the next entry readable.
#include "interface/BitacoraEnvios.h"

#include "runtime/Exceptions.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

// One file per fuzzing process, gone when it ends.
struct Archivo {
    QString ruta = QStringLiteral("/tmp/fuzz-bitacora-%1.jsonl").arg(::getpid());
    ~Archivo() { QFile::remove(ruta); }
};

const QString& ruta() {
    static const Archivo a;
    return a.ruta;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        QFile f(ruta());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    using nmplimo::BitacoraEnvios;
    qsizetype antes = 0;
    int ilegibles = 0;
    {
        const BitacoraEnvios lector(ruta(), false);
        antes = lector.entradas().size();
        ilegibles = lector.lineasIlegibles();
    }
    {
        BitacoraEnvios b(ruta(), true);
        if (b.entradas().size() != antes || b.lineasIlegibles() != ilegibles) __builtin_trap();
        BitacoraEnvios::Entrada e;
        e.direccion = QStringLiteral("http://u:clave@h/employees");
        e.sha256 = QStringLiteral("aa");
        e.fase = QStringLiteral("respuesta");
        e.codigo = 200;
        b.agregar(e);
    }
    const BitacoraEnvios despues(ruta(), false);
    if (despues.colaRota() != 0 || despues.entradas().size() != antes + 1) __builtin_trap();
    if (despues.aceptados(QStringLiteral("aa"), QStringLiteral("http://h/employees")).cantidad < 1) __builtin_trap();
    return 0;
}
