#include "interface/ArchivoJson.h"

#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// What the file's lines, each written with CR LF in the code page, amount to: the reader
// must give the same bytes, and count the same characters the code page lacks and the same
// lines holding them, whatever pieces the file arrives in.
struct Lineas {
    QByteArray bytes;
    qsizetype reemplazados = 0, lineas = 0;
};
Lineas comoLineas(const QByteArray& archivo, const rt::CodePage& cp, const rt::CodePage& salida) {
    Lineas r;
    for (const QString& l : rt::splitLines(rt::decodeText(archivo, cp.number()))) {
        if (const qsizetype n = salida.encodeAppend(l, r.bytes)) {
            r.reemplazados += n;
            ++r.lineas;
        }
        r.bytes += "\r\n";
    }
    return r;
}

QByteArray utf16(const QString& s, bool le) {
    QByteArray r = le ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (QChar c : s) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        le ? r.append(lo).append(hi) : r.append(hi).append(lo);
    }
    return r;
}

} // namespace

TEST(ArchivoJson, TheDocumentIsTheSameWhateverPiecesTheFileComesIn) {
    // Characters outside code page 1252 on two of the lines, one of them split in UTF-16.
    const QString mixto = QStringLiteral("[{\"a\":\"Peña € ą\"},\r\n{\"b\":\"\U0001F600 x \U0001F600\"}]\r\r\n\n");
    const struct { const char* name; QByteArray archivo; } casos[] = {
        {"empty", ""},
        {"one byte", "["},
        {"two bytes", "[]"},
        {"cp1252 mixed line ends", "[\r\n1,\n2,\r3\r\n\r\n,4]"},
        {"cp1252 undefined bytes", "[\"\x81\x8D\x8F\x90\x9D\"]"},
        {"cp1252 CR at the end", "[1]\r"},
        {"utf-8 mark", "\xEF\xBB\xBF" + mixto.toUtf8()},
        {"utf-8 mark, no final line end", "\xEF\xBB\xBF[\"\xC3\xB1\"]"},
        {"utf-8 without a mark", mixto.toUtf8()},
        {"utf-16 le", utf16(mixto, true)},
        {"utf-16 be", utf16(mixto, false)},
        {"utf-16 mark only", "\xFF\xFE"},
        {"incomplete utf-8 mark", "\xEF\xBB"},
    };
    // The file in its code page, the document in that one or converted (a post in UTF-8);
    // a UTF-8 character split between pieces is still one character.
    const std::pair<int, int> paginas[] = {{1252, 1252}, {65001, 65001}, {1252, 65001}};
    for (const auto& [entrada, destino] : paginas) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(entrada).arg(destino).toStdString());
        const rt::CodePage& cp = rt::CodePage::get(entrada);
        const rt::CodePage& salida = rt::CodePage::get(destino);
        for (const auto& c : casos) {
            SCOPED_TRACE(c.name);
            const Lineas esperado = comoLineas(c.archivo, cp, salida);
            for (qsizetype pieza : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(5), qsizetype(1 << 20)}) {
                SCOPED_TRACE(pieza);
                nmplimo::LectorDocumentoJson lector(cp, 0, &salida);
                for (qsizetype i = 0; i < c.archivo.size(); i += pieza)
                    lector.agregar(c.archivo.constData() + i, std::min(pieza, c.archivo.size() - i));
                EXPECT_EQ(lector.terminar(), esperado.bytes);
                EXPECT_EQ(lector.reemplazados(), esperado.reemplazados);
                EXPECT_EQ(lector.lineasConReemplazos(), esperado.lineas);
            }
        }
    }
}

TEST(ArchivoJson, ValidityAndBlanknessAreJudgedOnTheCodePageText) {
    const struct { int cp; QByteArray doc; bool valido, vacio; } casos[] = {
        {1252, "[{\"a\":\"Pe\xF1" "a \x80\"}]\r\n", true, false},  // accented text in 1252 is text, not broken UTF-8
        {1252, "  \r\n\t", false, true},
        {1252, "", false, true},
        {1252, "[{\"a\":", false, false},
        {1252, "[1] [2]", false, false},
        {65001, "[{\"a\":\"Pe\xC3\xB1" "a \xE2\x82\xAC \xE4\xB8\xAD\"}]\r\n", true, false},
        {65001, " \r\n", false, true},
        {65001, "[{\"a\":\"\xC3\xB1\"", false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.doc.toStdString());
        const rt::CodePage& cp = rt::CodePage::get(c.cp);
        EXPECT_EQ(nmplimo::documentoJsonValido(c.doc, cp), c.valido);
        EXPECT_EQ(nmplimo::documentoVacio(c.doc, cp), c.vacio);
    }
}
