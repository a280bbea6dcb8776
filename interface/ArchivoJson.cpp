/*
 * Reads a text file into bytes of one code page with CRLF line ends, counting the characters
 * replaced on the way. leerArchivoJson feeds it in pieces to LectorDocumentoJson: agregar picks
 * the decoder from the first bytes, convertir splits the text into lines, volcar encodes them, and
 * terminar closes what is still open and hands over the result. State kept between pieces joins
 * line ends and surrogate pairs that a read cuts in two. Separate checks tell whether such a
 * document is blank or valid JSON, without first decoding it to a string.
 */
#include "ArchivoJson.h"

#include "runtime/Exceptions.h"

#include <QFile>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace nmplimo {

namespace {

constexpr qsizetype kTrozo = 1 << 16;

// The document's characters as UTF-16 code units, for the JSON reader, without a copy.
class Caracteres {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char16_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const char16_t*;
    using reference = char16_t;

    // Holds pointers only, so the document and the code page must outlive it.
    Caracteres(const char* p, const rt::CodePage* cp) : mP(p), mCp(cp) {}
    char16_t operator*() const { return mCp->toUnicode(uint8_t(*mP)); }
    Caracteres& operator++() { ++mP; return *this; }
    Caracteres operator++(int) { Caracteres t = *this; ++mP; return t; }
    bool operator==(const Caracteres& o) const { return mP == o.mP; }
    bool operator!=(const Caracteres& o) const { return mP != o.mP; }

private:
    const char* mP;
    const rt::CodePage* mCp;
};


} // namespace

LectorDocumentoJson::LectorDocumentoJson(const rt::CodePage& cp, qsizetype reserva, const rt::CodePage* salida)
    : mCp(cp), mSalidaCp(salida ? *salida : cp) {
    // A sixteenth extra leaves room for line ends that grow from LF to CRLF: 1600 bytes reserve
    // 1700.
    if (reserva > 0) mSalida.reserve(reserva + reserva / 16);
}

void LectorDocumentoJson::agregar(const char* datos, qsizetype n) {
    if (!mDecidido) {
        // Three bytes tell a byte-order mark; a shorter file is decided at the end.
        mInicio.append(datos, n);
        if (mInicio.size() < 3) return;
        mDecidido = true;
        qsizetype marca = 0;
        if (mInicio.startsWith("\xEF\xBB\xBF")) {
            // The mark is cut off below through marca, and the flag tells the decoder not to strip
            // one itself, so a second mark stays in the text.
            mDecoder.emplace(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
            marca = 3;
        } else if (mInicio.startsWith("\xFF\xFE")) {
            mDecoder.emplace(QStringConverter::Utf16LE, QStringConverter::Flag::ConvertInitialBom);
            marca = 2;
        } else if (mInicio.startsWith("\xFE\xFF")) {
            mDecoder.emplace(QStringConverter::Utf16BE, QStringConverter::Flag::ConvertInitialBom);
            marca = 2;
        } else if (mCp.isUtf8()) {
            // A character's bytes may straddle two pieces: the decoder keeps the first part.
            mDecoder.emplace(QStringConverter::Utf8);
        }
        const QByteArray inicio = std::exchange(mInicio, QByteArray());
        agregar(inicio.constData() + marca, inicio.size() - marca);
        return;
    }
    // A caller may pass more than kTrozo: 150000 bytes are converted as 65536, 65536 and 18928.
    for (qsizetype hecho = 0; hecho < n; hecho += kTrozo) {
        const QByteArrayView trozo(datos + hecho, std::min(kTrozo, n - hecho));
        convertir(mDecoder ? mDecoder->decode(trozo) : mCp.decode(trozo.toByteArray()));
    }
}

void LectorDocumentoJson::volcar() {
    // The flag outlives this call because one line may be encoded in several parts, one for each
    // piece it spans.
    if (const qsizetype r = mSalidaCp.encodeAppend(mTramo, mSalida)) {
        mReemplazados += r;
        mLineaConReemplazos = true;
    }
    mTramo.clear();
}

void LectorDocumentoJson::finDeLinea() {
    // Goes first, since it can still set the flag tested below; a line counts once however many
    // characters were replaced in it.
    volcar();
    mSalida.append("\r\n", 2);
    if (mLineaConReemplazos) ++mLineasConReemplazos;
    mLineaConReemplazos = false;
    mLineaAbierta = false;
}

void LectorDocumentoJson::convertir(const QString& texto) {
    if (!mAltoPendiente.isNull()) mTramo += std::exchange(mAltoPendiente, QChar());
    for (const QChar c : texto) {
        if (c == QLatin1Char('\r')) {
            finDeLinea();
            mTrasCR = true;
            continue;
        }
        if (c == QLatin1Char('\n')) {
            // The LF of a CRLF pair was already handled at its CR, even if that CR ended the
            // previous piece: "a\r\nb" gives one line end, "a\n\nb" two.
            if (!mTrasCR) finDeLinea();
            mTrasCR = false;
            continue;
        }
        mTrasCR = false;
        mLineaAbierta = true;
        mTramo += c;
    }
    // A pair of surrogates split between pieces is one character, encoded with its second half.
    if (!mTramo.isEmpty() && mTramo.back().isHighSurrogate()) {
        mAltoPendiente = mTramo.back();
        mTramo.chop(1);
    }
    volcar();
}

QByteArray LectorDocumentoJson::terminar() {
    if (!mDecidido) {
        mDecidido = true;
        const QByteArray inicio = std::exchange(mInicio, QByteArray());
        // Too short for a UTF-8 mark; two bytes may still be a UTF-16 one.
        if (inicio.startsWith("\xFF\xFE") || inicio.startsWith("\xFE\xFF")) return QByteArray();
        agregar(inicio.constData(), inicio.size());
    }
    if (mDecoder) {
        const QString resto = mDecoder->decode(QByteArrayView());
        if (!resto.isEmpty()) convertir(resto);
    }
    if (!mAltoPendiente.isNull()) {
        mTramo += std::exchange(mAltoPendiente, QChar());
        mLineaAbierta = true;
    }
    // A last line without a line end gets one, while a text that already ends in one, or is empty,
    // gains nothing.
    if (mLineaAbierta) finDeLinea();
    return std::exchange(mSalida, QByteArray());
}

DocumentoJson leerArchivoJson(const QString& ruta, const rt::CodePage& cp, int64_t limite, const rt::CodePage* salida) {
    auto noAbre = [&](const QString& motivo) {
        return rt::EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(ruta, motivo));
    };
    // Not blocking, so a FIFO cannot hold the open; what it is decides before any read.
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw noAbre(rt::SystemReason(errno));
    // Closes the descriptor on every way out, the throws included.
    struct Cierre {
        int fd;
        ~Cierre() { ::close(fd); }
    } cierre{fd};
    struct stat st {};
    // Asks the open descriptor and not the path, so the file checked is the file read.
    if (::fstat(fd, &st) != 0) throw noAbre(rt::SystemReason(errno));
    if (!S_ISREG(st.st_mode)) throw noAbre(QStringLiteral("Not a regular file"));
    auto demasiado = [&] {
        return rt::Exception(QStringLiteral("El archivo JSON \"%1\" supera el tamaño máximo de %2 MB "
                                            "(TamanoMaximoJson en [ServicioWeb] de Textos.ini)")
                                 .arg(ruta)
                                 .arg(limite >> 20));
    };
    // Refused before anything is read or reserved; a file of exactly limite bytes passes.
    if (st.st_size > limite) throw demasiado();

    LectorDocumentoJson lector(cp, qsizetype(st.st_size), salida);
    QByteArray trozo(kTrozo, Qt::Uninitialized);
    int64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, trozo.data(), size_t(trozo.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw rt::EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(ruta, rt::SystemReason(errno)));
        }
        if (n == 0) break;
        total += n;
        if (total > limite) throw demasiado();  // it grew while being read
        lector.agregar(trozo.constData(), n);
    }
    DocumentoJson d;
    d.bytes = lector.terminar();
    d.reemplazados = lector.reemplazados();
    d.lineasConReemplazos = lector.lineasConReemplazos();
    return d;
}

// Codes up to 32 count as blank, control characters included, and a document of no bytes is blank
// too.
bool documentoVacio(const QByteArray& documento, const rt::CodePage& cp) {
    for (const char b : documento)
        if (cp.toUnicode(uint8_t(b)) > 32) return false;
    return true;
}

bool documentoJsonValido(const QByteArray& documento, const rt::CodePage& cp) {
    const char* p = documento.constData();
    return nlohmann::json::accept(Caracteres(p, &cp), Caracteres(p + documento.size(), &cp));
}

bool nombraArchivoJson(const QString& ruta) {
    const qsizetype barra = ruta.lastIndexOf(QLatin1Char('/'));
    const qsizetype punto = ruta.lastIndexOf(QLatin1Char('.'));
    // The dot must come after the last slash: "/a.json/b" has them at 2 and 7 and fails. With no
    // dot punto is -1, which is never above barra, so sliced is not reached. The match is
    // case-sensitive.
    return punto > barra && QStringView(ruta).sliced(punto) == QLatin1String(".json");
}

} // namespace nmplimo
