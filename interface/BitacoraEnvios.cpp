#include "BitacoraEnvios.h"

#include "runtime/Exceptions.h"
#include "runtime/Regional.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nmplimo {

namespace {

using nlohmann::json;


[[noreturn]] void fallar(const QString& ruta, bool escribir, int err) {
    throw rt::EInOutError(QStringLiteral("No se puede %1 la bitácora de envíos \"%2\": %3")
                              .arg(escribir ? QStringLiteral("escribir") : QStringLiteral("leer"), ruta, rt::SystemReason(err)),
                          err);
}

std::string u8(const QString& s) { return s.toStdString(); }

QString texto(const json& j, const char* clave) {
    const auto it = j.find(clave);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool leerEntrada(const char* inicio, const char* fin, BitacoraEnvios::Entrada& e) {
    const json j = json::parse(inicio, fin, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    e.hora = texto(j, "hora");
    e.usuario = texto(j, "usuario");
    e.direccion = texto(j, "direccion");
    e.archivo = texto(j, "archivo");
    e.sha256 = texto(j, "sha256");
    e.clave = texto(j, "claveIdempotencia");
    e.fase = texto(j, "fase");
    e.estado = texto(j, "estado");
    e.error = texto(j, "error");
    if (auto it = j.find("empresa"); it != j.end() && it->is_number_integer()) e.empresa = it->get<int>();
    if (auto it = j.find("bytes"); it != j.end() && it->is_number_integer()) e.bytes = it->get<int64_t>();
    if (auto it = j.find("codigo"); it != j.end() && it->is_number_integer()) e.codigo = it->get<int>();
    return !e.sha256.isEmpty() && !e.fase.isEmpty();
}

QByteArray linea(const BitacoraEnvios::Entrada& e) {
    json j = {{"hora", u8(e.hora)},         {"empresa", e.empresa},     {"usuario", u8(e.usuario)},
              {"direccion", u8(e.direccion)}, {"archivo", u8(e.archivo)}, {"bytes", e.bytes},
              {"sha256", u8(e.sha256)},     {"claveIdempotencia", u8(e.clave)}, {"fase", u8(e.fase)}};
    if (e.fase == QLatin1String("respuesta")) {
        j["codigo"] = e.codigo;
        if (!e.estado.isEmpty()) j["estado"] = u8(e.estado);
        if (!e.error.isEmpty()) j["error"] = u8(e.error);
    }
    // Invalid UTF-16 in a path becomes U+FFFD instead of failing the post.
    return QByteArray::fromStdString(j.dump(-1, ' ', false, json::error_handler_t::replace)) + '\n';
}

} // namespace

QString BitacoraEnvios::rutaPredeterminada() { return rt::quorvatDir() + QStringLiteral("/BitacoraEnvios.jsonl"); }

BitacoraEnvios::BitacoraEnvios(const QString& ruta, bool escribir) : mRuta(ruta), mEscribir(escribir) {
    const QByteArray nombre = QFile::encodeName(ruta);
    mFd = ::open(nombre.constData(), escribir ? (O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC) : (O_RDONLY | O_CLOEXEC), 0644);
    if (mFd < 0) {
        if (!escribir && errno == ENOENT) return;  // nothing posted yet
        fallar(ruta, escribir, errno);
    }
    struct stat st{};
    const bool leido = ::fstat(mFd, &st) == 0;
    if (!leido || !S_ISREG(st.st_mode)) {
        const int err = leido ? EINVAL : errno;
        ::close(mFd);
        mFd = -1;
        throw rt::EInOutError(QStringLiteral("No se puede %1 la bitácora de envíos \"%2\": %3")
                                  .arg(escribir ? QStringLiteral("escribir") : QStringLiteral("leer"), ruta,
                                       leido ? QStringLiteral("no es un archivo regular") : rt::SystemReason(err)),
                              err);
    }
    int r;
    while ((r = ::flock(mFd, escribir ? LOCK_EX : LOCK_SH)) != 0 && errno == EINTR) {}
    const auto cerrarYFallar = [&](int err) {
        ::close(mFd);
        mFd = -1;
        fallar(ruta, escribir, err);
    };
    if (r != 0) cerrarYFallar(errno);

    // Read under the lock: what another run appended before it let go is seen.
    QByteArray datos;
    char bloque[1 << 16];
    for (off_t pos = 0;;) {
        const ssize_t n = ::pread(mFd, bloque, sizeof bloque, pos);
        if (n < 0) {
            if (errno == EINTR) continue;
            cerrarYFallar(errno);
        }
        if (n == 0) break;
        datos.append(bloque, n);
        pos += n;
    }
    const qsizetype finCompleto = datos.lastIndexOf('\n') + 1;
    mColaRota = datos.size() - finCompleto;
    for (qsizetype i = 0; i < finCompleto;) {
        const qsizetype fin = datos.indexOf('\n', i);
        if (fin > i) {
            Entrada e;
            if (leerEntrada(datos.constData() + i, datos.constData() + fin, e)) mEntradas << e;
            else ++mIlegibles;
        }
        i = fin + 1;
    }
    // The next line must start on a line of its own, not finish a crashed one.
    if (escribir && mColaRota > 0) {
        if (::ftruncate(mFd, off_t(finCompleto)) != 0 || ::fsync(mFd) != 0) cerrarYFallar(errno);
    }
}

BitacoraEnvios::~BitacoraEnvios() {
    if (mFd >= 0) ::close(mFd);  // closing lets go of the lock
}

QList<BitacoraEnvios::Entrada> BitacoraEnvios::aceptados(const QString& sha256, const QString& direccion) const {
    QList<Entrada> r;
    for (const Entrada& e : mEntradas)
        if (e.aceptado() && e.sha256 == sha256 && e.direccion == direccion) r << e;
    return r;
}

void BitacoraEnvios::agregar(const Entrada& e) {
    if (!mEscribir || mFd < 0) fallar(mRuta, true, EBADF);
    const QByteArray bytes = linea(e);
    struct stat st{};
    if (::fstat(mFd, &st) != 0) fallar(mRuta, true, errno);
    const off_t antes = st.st_size;
    const char* p = bytes.constData();
    size_t resta = size_t(bytes.size());
    while (resta > 0) {
        const ssize_t n = ::write(mFd, p, resta);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            // No half line stays behind to break the next read.
            if (::ftruncate(mFd, antes) == 0) ::fsync(mFd);
            fallar(mRuta, true, err);
        }
        p += n;
        resta -= size_t(n);
    }
    if (::fsync(mFd) != 0) {
        const int err = errno;
        if (::ftruncate(mFd, antes) == 0) ::fsync(mFd);
        fallar(mRuta, true, err);
    }
    mEntradas << e;
}

} // namespace nmplimo
