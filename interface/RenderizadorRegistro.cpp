// The export's record and its renderings, written without allocating per movement. The rules
// are RegistroDelMovimiento's (RegistroInterfaz.cpp), which a test holds this to; what is
// here is how they are written fast, and only where it shows. Per movement, medians of
// bench/interface (BenchRegistro, Release, the shared build machine):
//   the rules as written: record 1.9 us; with LineaPlana and TextoParesJson 10.6 us
//   this file: record 0.28 us, its two renderings 0.22 us, all three 0.56 us
// What each way of writing below is worth, undone alone:
//   fields read into texts kept between movements (ReadString)   record +0.08 us (+30%)
//   columns written into their own room (asignar and the like)  record +0.17 us (+60%)
//   the run's fixed texts left shared (compartir)                record +0.02 us (+6%)
//   emptied columns keep their room (the clearing loop)          record +0.01 us (+4%)
//   all four undone                                              record +0.24 us (+87%)
//   renderings sized once and written in one pass, not appended  renderings +0.63 us (x4)
// The rest of the rules' cost is theirs alone: the fields looked up and the date and period
// texts formatted per movement, which this builder does once per run and per process date.
// The whole export (bench/export/run-export.sh, 1,000,000 movements) spends about 1.4 s.
#include "RenderizadorRegistro.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "runtime/Exceptions.h"
#include "runtime/NumberFormat.h"
#include "runtime/Text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace nmplimo {

ConstructorRegistro::ConstructorRegistro(const data::TDataSet& ds) : mDataSet(&ds), mCampos(ds) {}

const ConstructorRegistro::TextosFecha& ConstructorRegistro::textos(rt::TDateTime fechaProceso) const {
    if (!mTextos.valid || mTextos.fecha != fechaProceso) {
        mTextos.fechaTexto = rt::FormatDateTime(QStringLiteral("DD.MM.YYYY"), fechaProceso);
        for (int i = 0; i < 6; ++i) mTextos.periodos[size_t(i)] = TextoPeriodo(TextoClasificacion(i), fechaProceso);
        mTextos.fecha = fechaProceso;
        mTextos.valid = true;
    }
    return mTextos;
}

const QString& ConstructorRegistro::leer(CampoLeido<kCamposMovimiento> campo) const {
    QString& texto = mLeidos[campo.indice];
    mCampos[campo]->ReadString(texto);
    return texto;
}

const QString& ConstructorRegistro::periodo(rt::TDateTime fechaProceso) const {
    if (!mCampos.completos()) throw rt::EDatabaseError(mCampos.falta());
    return textos(fechaProceso).periodos[size_t(IndiceClasificacion(leer("TIP_CONT")))];
}

namespace {

// The record's columns are written into the room they had for the previous movement.
void asignar(QString& campo, QStringView v) {
    campo.resize(v.size());
    if (!v.isEmpty()) std::memcpy(static_cast<void*>(campo.data()), v.utf16(), size_t(v.size()) * sizeof(char16_t));
}

// An amount in the general number form, or empty for a null.
void asignarNumero(QString& campo, const data::TField* f, QChar sep, const data::TDataSet& ds) {
    if (f->IsNull()) campo.resize(0);
    else rt::FloatToStrSepInto(ImporteMovimiento(f, ds), sep, campo);
}

// A text the same for every movement of the run: a column that already shares it is left
// alone, so its count of users (read by the record thread) is not touched per movement.
void compartir(QString& campo, const QString& v) {
    if (!campo.isSharedWith(v) || campo.constData() != v.constData() || campo.size() != v.size()) campo = v;
}

void asignarEntero(QString& campo, int32_t v) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    const qsizetype n = r.ptr - buf;
    campo.resize(n);
    char16_t* p = reinterpret_cast<char16_t*>(campo.data());
    for (qsizetype i = 0; i < n; ++i) p[i] = char16_t(buf[i]);
}

} // namespace

void ConstructorRegistro::construir(rt::TDateTime fecha, const QString& periodo, int32_t posicion, QChar sep,
                                    TRegistroInterfaz& r) const {
    if (!mCampos.completos()) throw rt::EDatabaseError(mCampos.falta());
    ComprobarValoresLeidos(*mDataSet);
    // The columns only some movements fill; one with room of its own keeps it for the next
    // movement that fills it.
    for (const DefColumna& d : kDefColumnas) {
        if (!d.limpiar) continue;
        QString& campo = r[d.columna];
        if (campo.isEmpty()) continue;
        if (campo.isDetached()) campo.resize(0);
        else campo.clear();
    }

    const QString& fechaTexto = textos(fecha).fechaTexto;
    const QString& subCue2 = leer("SUB_CUE2");
    const QStringView subCue2T = rt::TrimView(subCue2);
    const QStringView natTran = rt::TrimView(leer("NAT_TRAN"));
    const QString& ccoRela = leer("CCO_RELA");
    const QStringView ccoRelaT = rt::TrimView(ccoRela);

    compartir(r[Columna::DocumentDate], fechaTexto);
    r[Columna::DocType] = QStringLiteral("SN");
    compartir(r[Columna::PostingDate], fechaTexto);
    r[Columna::Curr] = QStringLiteral("COP");
    compartir(r[Columna::RefDoc], periodo);
    compartir(r[Columna::HeaderText], periodo);
    asignarEntero(r[Columna::ItemNbr], posicion);
    r[Columna::DocumentInd] = QStringLiteral("O");
    asignar(r[Columna::AccType], subCue2T);
    if (natTran == QLatin1String("C")) r[Columna::DCInd] = QStringLiteral("H");
    else if (natTran == QLatin1String("D")) r[Columna::DCInd] = QStringLiteral("S");
    // COD_TREL is read only where the rule looks at it.
    const QStringView tercero = subCue2 == QLatin1String("K") ? QStringView(leer("COD_TREL")) : QStringView();
    asignar(r[Columna::Account], CuentaMovimiento(subCue2, tercero, leer("SUB_CUE1")));
    asignarNumero(r[Columna::Amount], mCampos["VAL_TRAN"], sep, *mDataSet);
    mCampos["COD_INTE"]->ReadString(r[Columna::BusArea]);
    {
        const QStringView codigo = rt::TrimView(leer("COD_CUEN"));
        const QStringView nombre = rt::TrimView(leer("DtfNomCuen"));
        static const QLatin1String kGuion(" - ");
        QString& campo = r[Columna::ItemTxt];
        campo.resize(codigo.size() + kGuion.size() + nombre.size());
        char16_t* p = reinterpret_cast<char16_t*>(campo.data());
        if (!codigo.isEmpty()) std::memcpy(p, codigo.utf16(), size_t(codigo.size()) * sizeof(char16_t));
        p += codigo.size();
        for (char ch : kGuion) *p++ = char16_t(ch);
        if (!nombre.isEmpty()) std::memcpy(p, nombre.utf16(), size_t(nombre.size()) * sizeof(char16_t));
    }
    if (subCue2T == QLatin1String("S")) r[Columna::TaxCode] = QStringLiteral("Z2");
    const bool wbs = !ccoRelaT.isEmpty() && (ccoRelaT[0] == QLatin1Char('D') || ccoRelaT[0] == QLatin1Char('C') ||
                                             ccoRelaT[0] == QLatin1Char('I'));
    asignar(r[Columna::WBS], wbs ? ccoRelaT : QStringView());
    asignar(r[Columna::CostCenter], ccoRela.size() <= 10 ? ccoRelaT : QStringView());
    if (subCue2T == QLatin1String("S")) asignarNumero(r[Columna::InvoiceRef], mCampos["COD_EMPL"], sep, *mDataSet);
    if (!r[Columna::CostCenter].isEmpty()) {
        const data::TField* conc = mCampos["COD_CONC"];
        r[Columna::SCBInd] = CodigoConcepto(conc->IsNull() ? 0 : conc->AsInteger());
    }
}

namespace {

// The renderings write straight into the output: the export appends two texts per movement
// and this is its hot path.
char16_t* ampliar(QString& out, qsizetype extra) {
    const qsizetype old = out.size();
    if (out.capacity() < old + extra) out.reserve(std::max(old + extra, 2 * out.capacity()));
    out.resize(old + extra);
    return reinterpret_cast<char16_t*>(out.data()) + old;
}

char16_t* copiar(QStringView s, char16_t* p) {
    if (s.isEmpty()) return p;
    std::memcpy(p, s.utf16(), size_t(s.size()) * sizeof(char16_t));
    return p + s.size();
}

char16_t* copiar(QLatin1String s, char16_t* p) {
    for (char ch : s) *p++ = char16_t(uchar(ch));
    return p;
}

// RFC 8259: the quotation mark, the reverse solidus and U+0000..U+001F must be escaped.
qsizetype largoEscapado(QStringView v) {
    qsizetype n = v.size();
    for (QChar ch : v) {
        const char16_t u = ch.unicode();
        if (u == '"' || u == '\\') n += 1;
        else if (u < 0x20) n += (u == '\b' || u == '\f' || u == '\n' || u == '\r' || u == '\t') ? 1 : 5;
    }
    return n;
}

char16_t* escribirEscapado(QStringView v, char16_t* p) {
    static const char kHex[] = "0123456789abcdef";
    for (QChar ch : v) {
        const char16_t u = ch.unicode();
        if (u >= 0x20 && u != '"' && u != '\\') {
            *p++ = u;
            continue;
        }
        *p++ = '\\';
        switch (u) {
        case '"': *p++ = '"'; break;
        case '\\': *p++ = '\\'; break;
        case '\b': *p++ = 'b'; break;
        case '\f': *p++ = 'f'; break;
        case '\n': *p++ = 'n'; break;
        case '\r': *p++ = 'r'; break;
        case '\t': *p++ = 't'; break;
        default:
            *p++ = 'u';
            *p++ = '0';
            *p++ = '0';
            *p++ = char16_t(kHex[u >> 4]);
            *p++ = char16_t(kHex[u & 15]);
        }
    }
    return p;
}

// "\"CAMPOn\":\"" for every position a column set can have.
const std::array<QString, kColumnas>& claves() {
    static const std::array<QString, kColumnas> k = [] {
        std::array<QString, kColumnas> a;
        for (int i = 0; i < kColumnas; ++i) a[size_t(i)] = QStringLiteral("\"CAMPO") + QString::number(i + 1) + QStringLiteral("\":\"");
        return a;
    }();
    return k;
}

} // namespace

void agregarLineaPlana(const TRegistroInterfaz& r, ConjuntoColumnas columnas, QString& out) {
    qsizetype n = qsizetype(columnas.size());
    for (Columna c : columnas) n += r[c].size();
    char16_t* p = ampliar(out, n);
    for (Columna c : columnas) {
        p = copiar(QStringView(r[c]), p);
        *p++ = '\t';
    }
}

void escaparJson(const QString& value, QString& out) {
    char16_t* p = ampliar(out, largoEscapado(value));
    escribirEscapado(value, p);
}

void agregarParesJson(const TRegistroInterfaz& r, ConjuntoColumnas columnas, QString& out) {
    const auto& k = claves();
    const std::size_t campos = std::min(columnas.size(), k.size());
    // Room for the worst case (every character a \u escape), written in one pass and then
    // cut to what was written. Per pair: key, value, closing quote, comma (not after the
    // last), CR LF.
    qsizetype n = 4 * qsizetype(campos);
    for (std::size_t i = 0; i < campos; ++i) n += k[i].size() + 6 * r[columnas[i]].size();
    const qsizetype inicio = out.size();
    char16_t* const base = ampliar(out, n);
    char16_t* p = base;
    for (std::size_t i = 0; i < campos; ++i) {
        p = copiar(QStringView(k[i]), p);
        p = escribirEscapado(r[columnas[i]], p);
        p = copiar(i + 1 < campos ? QLatin1String("\",\r\n") : QLatin1String("\"\r\n"), p);
    }
    out.resize(inicio + (p - base));
}

} // namespace nmplimo
