/*
 * Keeps a journal of JSON lines behind one locked file descriptor. The constructor opens the file,
 * confirms what it is, takes the lock, finds where the last complete line ends and, when opened
 * for writing, mends the tail; the other members rely on that state. Reads go through recorrer,
 * which cuts the bytes into lines, parses them and hands the entries to a callback; entradas,
 * lineasIlegibles and aceptados are small callbacks over it. Writes go through agregar, which
 * turns an entry into one line, appends and syncs it, and on failure tries to cut the file back to
 * its earlier size.
 */
#include "BitacoraEnvios.h"

#include "http/Redaction.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <thread>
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

// A journal line is a few hundred bytes; a longer one is no entry of ours and is passed over
// without being held.
constexpr qsizetype kLineaMaxima = 4 << 20;
constexpr int kEsperaPredeterminada = 30000;

[[noreturn]] void fallarCon(const QString& ruta, bool escribir, const QString& motivo, int err) {
    throw rt::EInOutError(QStringLiteral("No se puede %1 la bitácora de envíos \"%2\": %3")
                              .arg(escribir ? QStringLiteral("escribir") : QStringLiteral("leer"), ruta, motivo),
                          err);
}

[[noreturn]] void fallar(const QString& ruta, bool escribir, int err) { fallarCon(ruta, escribir, rt::SystemReason(err), err); }

std::string u8(const QString& s) { return s.toStdString(); }

// A missing key or a value of another type reads as an empty string, so a line with a number under
// a text key does not raise a JSON type error in the middle of a walk.
QString texto(const json& j, const char* clave) {
    const auto it = j.find(clave);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Entries are flat; a line nested deeper is no entry, and is not built into a document.
bool demasiadoAnidada(const char* inicio, const char* fin) {
    int nivel = 0;
    bool enTexto = false;
    for (const char* p = inicio; p < fin; ++p) {
        if (enTexto) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets inside text are not counted as nesting.
            if (*p == '\\') ++p;
            else if (*p == '"') enTexto = false;
        } else if (*p == '"') {
            enTexto = true;
        } else if (*p == '{' || *p == '[') {
            // The limit is 32 levels open at once: the 33rd unclosed bracket rejects the line.
            // Balance is not checked here; the parser does that.
            if (++nivel > 32) return true;
        } else if (*p == '}' || *p == ']') {
            --nivel;
        }
    }
    return false;
}

// Fields the line lacks keep what `e` already held, so the caller must pass a fresh Entrada, as
// recorrer does for each line. False means the line is not an entry.
bool leerEntrada(const char* inicio, const char* fin, BitacoraEnvios::Entrada& e) {
    if (demasiadoAnidada(inicio, fin)) return false;
    // With exceptions turned off, malformed text gives a discarded value, tested on the next line,
    // instead of throwing out of the walk.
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
    // Only the hash and the phase are required: {"fase":"envio"} parses but is refused for want of
    // "sha256", and recorrer then counts it as unreadable.
    return !e.sha256.isEmpty() && !e.fase.isEmpty();
}

// The result is one physical line whatever the fields hold, because the dump is compact and a line
// feed inside a string is escaped; the only raw one is the '\n' added at the end. The address is
// stripped here, so callers may pass it with its user information.
QByteArray linea(const BitacoraEnvios::Entrada& e) {
    json j = {{"hora", u8(e.hora)},
              {"empresa", e.empresa},
              {"usuario", u8(e.usuario)},
              {"direccion", u8(BitacoraEnvios::direccionSinCredenciales(e.direccion))},
              {"archivo", u8(e.archivo)},
              {"bytes", e.bytes},
              {"sha256", u8(e.sha256)},
              {"claveIdempotencia", u8(e.clave)},
              {"fase", u8(e.fase)}};
    if (e.fase == QLatin1String("respuesta")) {
        j["codigo"] = e.codigo;
        if (!e.estado.isEmpty()) j["estado"] = u8(e.estado);
        if (!e.error.isEmpty()) j["error"] = u8(e.error);
    }
    // Invalid UTF-16 in a path becomes U+FFFD instead of failing the post.
    return QByteArray::fromStdString(j.dump(-1, ' ', false, json::error_handler_t::replace)) + '\n';
}

// Whether bytes without a line feed are a whole line: a JSON object that ends there. A crash
// part-way through a line leaves an object without its closing brace, which is not one.
// Checked by the event parser, which builds nothing.
bool lineaEntera(const QByteArray& cola) {
    const qsizetype i = [&] {
        qsizetype k = 0;
        while (k < cola.size() && (cola[k] == ' ' || cola[k] == '\t' || cola[k] == '\r')) ++k;
        return k;
    }();
    // The opening brace is required because a bare value proves nothing: "12" is valid JSON but
    // may be the start of "123". An object is known to be complete by its closing brace.
    return i < cola.size() && cola[i] == '{' && json::accept(cola.constData(), cola.constData() + cola.size());
}

// Takes the lock, waiting at most `espera` ms; false when another run kept it that long.
bool bloquear(int fd, int operacion, int espera, int& err) {
    using reloj = std::chrono::steady_clock;
    const auto limite = reloj::now() + std::chrono::milliseconds(espera);
    auto pausa = std::chrono::milliseconds(5);
    for (;;) {
        // The lock is tried without blocking, since a blocking flock has no time limit of its own.
        // A wait of 0 ms still makes one attempt.
        if (::flock(fd, operacion | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            err = errno;
            return false;
        }
        const auto ahora = reloj::now();
        if (ahora >= limite) {
            err = EWOULDBLOCK;
            return false;
        }
        // The pause doubles from 5 ms (5, 10, 20, 40, 80) and then stays at 100 ms; the last one
        // is shortened to the time left, so the sleep is not asked to run past the limit.
        std::this_thread::sleep_for(std::min<reloj::duration>(pausa, limite - ahora));
        pausa = std::min(pausa * 2, std::chrono::milliseconds(100));
    }
}

} // namespace

QString BitacoraEnvios::rutaPredeterminada() { return rt::quorvatDir() + QStringLiteral("/BitacoraEnvios.jsonl"); }

int BitacoraEnvios::esperaMaxima() {
    bool ok = false;
    const double segundos = qEnvironmentVariable("QUORVAT_ESPERA_BITACORA").trimmed().toDouble(&ok);
    // Written as !(segundos >= 0) so that NaN, which fails every comparison, also falls back to
    // the default. The ceiling of one day keeps the product below at 86,400,000, well within an
    // int. "1.5" gives 1500; an unset variable fails the conversion and gives 30000.
    if (!ok || !(segundos >= 0) || segundos > 86400) return kEsperaPredeterminada;
    return int(segundos * 1000);
}

QString BitacoraEnvios::direccionSinCredenciales(const QString& direccion) {
    const http::UserInfoSpan info = http::userInfoSpan(direccion);
    if (info.length < 0) return direccion;
    return direccion.left(info.start) + direccion.mid(info.start + info.length + 1);
}

BitacoraEnvios::BitacoraEnvios(const QString& ruta, bool escribir) : mRuta(ruta), mEscribir(escribir) {
    const QByteArray nombre = QFile::encodeName(ruta);
    // No link is followed, and a FIFO does not hold the open up: what the name is comes from
    // the open file itself.
    const int modo = escribir ? (O_RDWR | O_APPEND | O_CREAT) : O_RDONLY;
    mFd = ::open(nombre.constData(), modo | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (mFd < 0) {
        const int err = errno;
        // mFd stays at -1, which recorrer takes as an empty journal and agregar refuses.
        if (!escribir && err == ENOENT) return;  // nothing posted yet
        if (err == ELOOP) fallarCon(ruta, escribir, QStringLiteral("es un enlace simbólico"), err);
        fallar(ruta, escribir, err);
    }
    // The destructor does not run when a constructor throws, so failures after the open must close
    // the descriptor here, which also lets go of a lock already taken.
    const auto cerrarYFallarCon = [&](const QString& motivo, int err) {
        ::close(mFd);
        mFd = -1;
        fallarCon(ruta, escribir, motivo, err);
    };
    const auto cerrarYFallar = [&](int err) { cerrarYFallarCon(rt::SystemReason(err), err); };
    struct stat st{};
    if (::fstat(mFd, &st) != 0) cerrarYFallar(errno);
    if (!S_ISREG(st.st_mode)) cerrarYFallarCon(QStringLiteral("no es un archivo regular"), EINVAL);
    // Non-blocking mode was wanted only for the open; it is cleared once the file is known to be
    // regular.
    const int flags = ::fcntl(mFd, F_GETFL);
    if (flags < 0 || ::fcntl(mFd, F_SETFL, flags & ~O_NONBLOCK) != 0) cerrarYFallar(errno);

    const int espera = esperaMaxima();
    int err = 0;
    if (!bloquear(mFd, escribir ? LOCK_EX : LOCK_SH, espera, err)) {
        if (err != EWOULDBLOCK) cerrarYFallar(err);
        cerrarYFallarCon(QStringLiteral("otro proceso la tiene en uso desde hace más de %1 s").arg(QString::number(espera / 1000.0)), err);
    }

    // Under the lock: the end another run left is the one seen. Only the last line is read
    // here, from the end backwards.
    if (::fstat(mFd, &st) != 0) cerrarYFallar(errno);
    const off_t tamano = st.st_size;
    // Offset just after the last line feed, or 0 when there is none and the whole file is the
    // tail. With 100 bytes and the last line feed at offset 79 this becomes 80, leaving a tail of
    // 20 bytes.
    off_t finCompleto = 0;
    char bloque[1 << 16];
    for (off_t hasta = tamano; hasta > 0;) {
        const off_t desde = std::max<off_t>(0, hasta - off_t(sizeof bloque));
        const ssize_t n = ::pread(mFd, bloque, size_t(hasta - desde), desde);
        if (n < 0) {
            if (errno == EINTR) continue;
            cerrarYFallar(errno);
        }
        if (n == 0) break;
        if (const void* p = ::memrchr(bloque, '\n', size_t(n))) {
            finCompleto = desde + off_t(static_cast<const char*>(p) - bloque) + 1;
            break;
        }
        hasta = desde;
    }
    const off_t cola = tamano - finCompleto;
    // A tail above the line limit is not read and so counts as broken.
    if (cola > 0 && cola <= kLineaMaxima) {
        QByteArray bytes(qsizetype(cola), Qt::Uninitialized);
        qsizetype leidos = 0;
        while (leidos < bytes.size()) {
            const ssize_t n = ::pread(mFd, bytes.data() + leidos, size_t(bytes.size() - leidos), finCompleto + leidos);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) cerrarYFallar(errno);
            if (n == 0) break;
            leidos += n;
        }
        bytes.truncate(leidos);
        mUltimaSinSalto = lineaEntera(bytes);
    }
    if (!mUltimaSinSalto) mColaRota = cola;
    if (!escribir) return;
    // The next line must start on a line of its own, not finish a crashed one or run on
    // from a whole one.
    if (mColaRota > 0 && (::ftruncate(mFd, finCompleto) != 0 || ::fsync(mFd) != 0)) cerrarYFallar(errno);
    if (mUltimaSinSalto) {
        ssize_t n;
        while ((n = ::write(mFd, "\n", 1)) < 0 && errno == EINTR) {}
        if (n != 1) cerrarYFallar(n < 0 ? errno : ENOSPC);
        if (::fsync(mFd) != 0) {
            // errno is saved first because the calls that undo the write may change it. Cutting to
            // tamano removes just the line feed added above.
            const int e = errno;
            if (::ftruncate(mFd, tamano) == 0) ::fsync(mFd);
            cerrarYFallar(e);
        }
        mUltimaSinSalto = false;
    }
}

BitacoraEnvios::~BitacoraEnvios() {
    if (mFd >= 0) ::close(mFd);  // closing lets go of the lock
}

// Reads use explicit offsets up to the size taken at the start, so entries that `f` might append
// are not visited in the same walk. Empty lines are passed over without being counted.
int BitacoraEnvios::recorrer(const std::function<void(const Entrada&)>& f) const {
    if (mFd < 0) return 0;
    struct stat st{};
    if (::fstat(mFd, &st) != 0) fallar(mRuta, false, errno);
    int ilegibles = 0;
    QByteArray actual;
    bool larga = false;
    const auto cerrarLinea = [&] {
        if (larga) {
            ++ilegibles;
        } else if (!actual.isEmpty()) {
            Entrada e;
            if (leerEntrada(actual.constData(), actual.constData() + actual.size(), e)) f(e);
            else ++ilegibles;
        }
        actual.resize(0);
        larga = false;
    };
    const auto tomar = [&](const char* p, qsizetype n) {
        if (larga) return;
        // Once a line passes the limit its bytes are released and the rest ignored until its line
        // feed, where cerrarLinea counts it as one unreadable line.
        if (actual.size() + n > kLineaMaxima) {
            larga = true;
            actual = QByteArray();
            return;
        }
        actual.append(p, n);
    };
    QByteArray bloque(1 << 16, Qt::Uninitialized);
    for (off_t pos = 0; pos < st.st_size;) {
        const ssize_t n = ::pread(mFd, bloque.data(), size_t(std::min<off_t>(bloque.size(), st.st_size - pos)), pos);
        if (n < 0) {
            if (errno == EINTR) continue;
            fallar(mRuta, false, errno);
        }
        if (n == 0) break;
        const char* p = bloque.constData();
        const char* const fin = p + n;
        while (p < fin) {
            const char* salto = static_cast<const char*>(std::memchr(p, '\n', size_t(fin - p)));
            if (!salto) {
                // A line may cross blocks: one running from offset 65500 to 65600 leaves 36 bytes
                // in `actual`, and the next block supplies the rest before the line is closed.
                tomar(p, fin - p);
                break;
            }
            tomar(p, salto - p);
            cerrarLinea();
            p = salto + 1;
        }
        pos += n;
    }
    // What follows the last line feed counts only when it is a whole line; a broken tail
    // does not.
    if (mUltimaSinSalto) cerrarLinea();
    return ilegibles;
}

QList<BitacoraEnvios::Entrada> BitacoraEnvios::entradas() const {
    QList<Entrada> r;
    recorrer([&](const Entrada& e) { r << e; });
    return r;
}

int BitacoraEnvios::lineasIlegibles() const {
    return recorrer([](const Entrada&) {});
}

BitacoraEnvios::Aceptados BitacoraEnvios::aceptados(const QString& sha256, const QString& direccion) const {
    const QString buscada = direccionSinCredenciales(direccion);
    Aceptados r;
    recorrer([&](const Entrada& e) {
        if (e.aceptado() && e.sha256 == sha256 && direccionSinCredenciales(e.direccion) == buscada) {
            ++r.cantidad;
            // The walk goes from oldest to newest, so the last match to overwrite this is the
            // latest. With no match, cantidad is 0 and ultimo holds only default values.
            r.ultimo = e;
        }
    });
    return r;
}

void BitacoraEnvios::agregar(const Entrada& e) {
    if (!mEscribir || mFd < 0) fallar(mRuta, true, EBADF);
    const QByteArray bytes = linea(e);
    struct stat st{};
    if (::fstat(mFd, &st) != 0) fallar(mRuta, true, errno);
    // The size before the append is the point to cut back to if the write or the sync fails; the
    // exclusive lock keeps other runs that use this class from appending in between.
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
        // A write may take only part of the bytes; the loop goes on with the remainder, which
        // O_APPEND places right after it.
        p += n;
        resta -= size_t(n);
    }
    // The line is also withdrawn when only the sync fails, so that an append reported as failed is
    // not later read as an entry.
    if (::fsync(mFd) != 0) {
        const int err = errno;
        if (::ftruncate(mFd, antes) == 0) ::fsync(mFd);
        fallar(mRuta, true, err);
    }
}

} // namespace nmplimo
