// The named .json file's reader: the document must be the same whatever pieces the file
// arrives in, and the same as the file's lines written one by one; the validity and
// blankness checks must hold on any bytes.
#include "interface/ArchivoJson.h"

#include "runtime/CodePage.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

QByteArray comoLineas(const QByteArray& archivo, const rt::CodePage& cp) {
    QByteArray r;
    for (const QString& l : rt::splitLines(rt::decodeText(archivo, cp.number()))) r += cp.encode(l) + "\r\n";
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the piece size and the code page (1252 or UTF-8); the rest is
    // the file.
    const qsizetype pieza = qsizetype(data[0] % 17) + 1;
    const QByteArray archivo(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const rt::CodePage& cp = rt::CodePage::get(data[0] & 0x80 ? 65001 : 1252);

    nmplimo::LectorDocumentoJson lector(cp);
    for (qsizetype i = 0; i < archivo.size(); i += pieza)
        lector.agregar(archivo.constData() + i, std::min(pieza, archivo.size() - i));
    const QByteArray documento = lector.terminar();

    // Malformed UTF-8 may be replaced by a different number of marks by a decoder that sees
    // it in pieces; every other input must give the same bytes.
    const bool utf8 = archivo.startsWith("\xEF\xBB\xBF") || cp.isUtf8();
    if (!utf8 || QString::fromUtf8(archivo).toUtf8() == archivo) {
        nmplimo::LectorDocumentoJson entero(cp);
        entero.agregar(archivo.constData(), archivo.size());
        if (entero.terminar() != documento) __builtin_trap();
        if (comoLineas(archivo, cp) != documento) __builtin_trap();
    }

    const bool valido = nmplimo::documentoJsonValido(documento, cp);
    if (valido && nmplimo::documentoVacio(documento, cp)) __builtin_trap();
    return 0;
}
