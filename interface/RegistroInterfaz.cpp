#include "RegistroInterfaz.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "runtime/Exceptions.h"
#include "runtime/ExactDecimal.h"
#include "runtime/NumberFormat.h"
#include "runtime/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace nmplimo {

QString GetMes(uint16_t pSmMes) {
    static const char* const kMeses[12] = {"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO", "JULIO",
                                           "AGOSTO", "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    if (pSmMes < 1 || pSmMes > 12) return QString();
    return QString::fromLatin1(kMeses[pSmMes - 1]);
}

namespace {

const char* const kClasificaciones[6] = {"NOMINA", "PARAFISCALES", "SEGURIDAD SOCIAL", "PROVISIONES", "OTROS", "NO INCLUIDO"};

// Position of TIP_CONT, as read, in kClasificaciones; anything else is "NO INCLUIDO".
int indiceClasificacion(const QString& tipCont) {
    if (tipCont.size() != 1) return 5;
    switch (tipCont[0].unicode()) {
    case 'N': return 0;
    case 'A': return 1;
    case 'S': return 2;
    case 'P': return 3;
    case 'O': return 4;
    default: return 5;
    }
}

} // namespace

QString TextoClasificacion(const QString& tipCont) {
    return QString::fromLatin1(kClasificaciones[indiceClasificacion(tipCont)]);
}

int IndiceClasificacion(const QString& tipCont) { return indiceClasificacion(tipCont); }

QString TextoClasificacion(int indice) { return QString::fromLatin1(kClasificaciones[indice]); }

QString TextoPeriodo(const QString& clasificacion, rt::TDateTime fechaProceso) {
    const int mes = rt::FormatDateTime(QStringLiteral("MM"), fechaProceso).toInt();
    return clasificacion + QLatin1Char(' ') + GetMes(uint16_t(mes)) + QLatin1Char(' ') +
           rt::FormatDateTime(QStringLiteral("YYYY"), fechaProceso);
}

QString CodigoConcepto(int32_t codConc) {
    switch (codConc) {
    case 1100: case 1101: case 1103: case 1104: return QStringLiteral("500122");
    case 1105: case 1106: return QStringLiteral("500123");
    case 1107: return QStringLiteral("500120");
    case 1109: return QStringLiteral("500124");
    case 1111: return QStringLiteral("500127");
    case 1150: case 1364: return QStringLiteral("500130");
    case 1152: return QStringLiteral("500128");
    case 1250: return QStringLiteral("500126");
    case 5180: case 5182: case 5402: return QStringLiteral("500129");
    default: return QString();
    }
}

double ImporteMovimiento(const data::TField* f, const data::TDataSet& ds) {
    double v;
    try {
        v = f->AsFloat();
    } catch (const rt::EConvertError&) {
        // The database holds a text that is no number in this amount.
        throw rt::EConvertError(
            QStringLiteral("Movimiento %1: el valor de %2 no es un número").arg(ds.RecNo()).arg(f->FieldName()));
    }
    if (!std::isfinite(v))
        throw rt::EConvertError(QStringLiteral("Movimiento %1: el valor de %2 no es un número finito (%3)")
                                    .arg(ds.RecNo())
                                    .arg(f->FieldName(), QString::fromLatin1(std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf")));
    // The run sums the amounts exactly as the file writes them: one beyond what an exact
    // sum holds would leave the totals and the manifest without a number. Only amounts near
    // that bound are written out to be sure.
    if (std::fabs(v) >= 1e37) {
        const QString escrito = rt::FloatToStrSep(v, QLatin1Char('.'));
        rt::ExactDecimal exacto;
        if (!rt::ExactDecimal::parse(escrito, QLatin1Char('.'), exacto) || exacto.outOfRange())
            throw rt::EConvertError(QStringLiteral("Movimiento %1: el valor de %2 está fuera del rango de los importes (%3)")
                                        .arg(ds.RecNo())
                                        .arg(f->FieldName(), escrito));
    }
    return v;
}

void ComprobarValoresLeidos(const data::TDataSet& ds) {
    const data::RowFault* f = ds.RecordFault();
    if (!f) return;
    const char* que = nullptr;
    switch (f->kind) {
    case data::Storage::Int: case data::Storage::Float: que = "no es un número"; break;
    case data::Storage::DateTime: que = "no es una fecha"; break;
    case data::Storage::Bool: que = "no es un valor lógico"; break;
    case data::Storage::Text: que = "no es un texto UTF-8 válido"; break;  // its bad bytes shown as \xHH
    default: que = "no se puede leer"; break;
    }
    // A long stored text is named by its start.
    constexpr qsizetype kMostrar = 60;
    const QString valor = f->value.size() > kMostrar ? f->value.left(kMostrar) + QStringLiteral("...") : f->value;
    throw rt::EConvertError(QStringLiteral("Movimiento %1: el valor '%2' de %3 %4")
                                .arg(ds.RecNo())
                                .arg(valor, f->columnName, QString::fromUtf8(que)));
}

QString MensajeReemplazos(qsizetype caracteres, qsizetype unidades, const QString& deQue, int codePage) {
    return QStringLiteral("Se escribieron como \"?\" %1 caracteres de %2 %3 que la página de códigos %4 no puede representar")
        .arg(caracteres)
        .arg(unidades)
        .arg(deQue)
        .arg(codePage);
}

QStringView CuentaMovimiento(QStringView subCue2, QStringView codTrel, QStringView subCue1) {
    if (subCue2 == QLatin1String("K")) {
        const QStringView tercero = rt::TrimView(codTrel);
        if (!tercero.isEmpty() && tercero != QLatin1String("0")) return tercero;
    }
    return rt::TrimView(subCue1);
}

ConstructorRegistro::ConstructorRegistro(const data::TDataSet& ds) : mDataSet(&ds) {
    static const char* const kNames[kCount] = {"TIP_CONT", "SUB_CUE1", "SUB_CUE2", "NAT_TRAN", "COD_TREL", "VAL_TRAN",
                                               "COD_INTE", "COD_CUEN", "DtfNomCuen", "CCO_RELA", "COD_EMPL", "COD_CONC"};
    for (int i = 0; i < kCount; ++i) {
        mFields[size_t(i)] = ds.FindField(QString::fromLatin1(kNames[i]));
        if (!mFields[size_t(i)] && mMissing.isEmpty())
            mMissing = QStringLiteral("Field '%1' not found").arg(QString::fromLatin1(kNames[i]));
    }
}

const data::TField* ConstructorRegistro::field(int i) const {
    if (!mMissing.isEmpty()) throw rt::EDatabaseError(mMissing);
    return mFields[size_t(i)];
}

const ConstructorRegistro::TextosFecha& ConstructorRegistro::textos(rt::TDateTime fechaProceso) const {
    if (!mTextos.valid || mTextos.fecha != fechaProceso) {
        mTextos.fechaTexto = rt::FormatDateTime(QStringLiteral("DD.MM.YYYY"), fechaProceso);
        for (int i = 0; i < 6; ++i)
            mTextos.periodos[size_t(i)] = TextoPeriodo(QString::fromLatin1(kClasificaciones[i]), fechaProceso);
        mTextos.fecha = fechaProceso;
        mTextos.valid = true;
    }
    return mTextos;
}

const QString& ConstructorRegistro::periodo(rt::TDateTime fechaProceso) const {
    QString& tipCont = mLeidos[TIP_CONT];
    field(TIP_CONT)->ReadString(tipCont);
    return textos(fechaProceso).periodos[size_t(indiceClasificacion(tipCont))];
}

namespace {

// Written into the room the field had for the previous movement.
void numberInto(const data::TField* f, QChar sep, const data::TDataSet& ds, QString& campo) {
    if (f->IsNull()) {
        campo.clear();
        return;
    }
    const double v = nmplimo::ImporteMovimiento(f, ds);
    rt::FloatToStrSepInto(v, sep, campo);
}

} // namespace

namespace {

// The record's fields are written into the room they had for the previous movement.
void asignar(QString& campo, QStringView v) {
    campo.resize(v.size());
    if (!v.isEmpty()) std::memcpy(static_cast<void*>(campo.data()), v.utf16(), size_t(v.size()) * sizeof(char16_t));
}

// A text the same for every movement of the run: a field that already shares it is left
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
    field(0);  // a missing field fails the movement before anything is built
    ComprobarValoresLeidos(*mDataSet);
    for (const DefColumna& d : kDefColumnas) {
        if (!d.limpiar) continue;
        // A field with room of its own keeps it for the next movement that fills it.
        QString& campo = r[d.columna];
        if (campo.isEmpty()) continue;
        if (campo.isDetached()) campo.resize(0);
        else campo.clear();
    }

    const QString& fechaTexto = textos(fecha).fechaTexto;
    auto leer = [&](Campo campo) -> const QString& {
        mFields[campo]->ReadString(mLeidos[campo]);
        return mLeidos[campo];
    };
    const QString& subCue2 = leer(SUB_CUE2);
    const QStringView subCue2T = rt::TrimView(subCue2);
    const QStringView natTran = rt::TrimView(leer(NAT_TRAN));
    const QString& ccoRela = leer(CCO_RELA);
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
    // Only the two natures the movement tables hold have an indicator; any other leaves the
    // field empty rather than repeating another movement's.
    if (natTran == QLatin1String("C")) r[Columna::DCInd] = QStringLiteral("H");
    else if (natTran == QLatin1String("D")) r[Columna::DCInd] = QStringLiteral("S");
    // COD_TREL is read only where the rule looks at it.
    asignar(r[Columna::Account], CuentaMovimiento(subCue2, subCue2 == QLatin1String("K") ? QStringView(leer(COD_TREL)) : QStringView(),
                                    leer(SUB_CUE1)));
    numberInto(mFields[VAL_TRAN], sep, *mDataSet, r[Columna::Amount]);
    mFields[COD_INTE]->ReadString(r[Columna::BusArea]);
    {
        const QStringView codigo = rt::TrimView(leer(COD_CUEN));
        const QStringView nombre = rt::TrimView(leer(DtfNomCuen));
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
    r[Columna::WBS].resize(0);
    if (!ccoRelaT.isEmpty()) {
        const QChar first = ccoRelaT[0];
        if (first == QLatin1Char('D') || first == QLatin1Char('C') || first == QLatin1Char('I')) asignar(r[Columna::WBS], ccoRelaT);
    }
    if (ccoRela.size() <= 10) asignar(r[Columna::CostCenter], ccoRelaT);
    else r[Columna::CostCenter].resize(0);
    if (subCue2T == QLatin1String("S")) numberInto(mFields[COD_EMPL], sep, *mDataSet, r[Columna::InvoiceRef]);
    if (!r[Columna::CostCenter].isEmpty()) {
        const data::TField* conc = mFields[COD_CONC];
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

// "\"CAMPOn\":\"" for every field.
const std::array<QString, TRegistroInterfaz::kCampos>& claves() {
    static const std::array<QString, TRegistroInterfaz::kCampos> k = [] {
        std::array<QString, TRegistroInterfaz::kCampos> a;
        for (int i = 0; i < TRegistroInterfaz::kCampos; ++i)
            a[size_t(i)] = QStringLiteral("\"CAMPO") + QString::number(i + 1) + QStringLiteral("\":\"");
        return a;
    }();
    return k;
}

} // namespace

namespace {

// A control character (Unicode's Cc: below U+0020, U+007F to U+009F): a tab or line break
// would add a column or a line, a NUL cuts the line short for many readers, and none of
// them is a character an account or a text of the ledger holds.
inline bool esControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

} // namespace

// Every record is scanned and control characters are rare, so four UTF-16 units are tested
// at a time for one below U+0020, at U+007F or above U+007F, and only such a word is looked
// at unit by unit.
qsizetype controlEn(QStringView s) {
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    constexpr uint64_t kUnos = 0x0001000100010001ull, kAltos = 0x8000800080008000ull;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        const uint64_t del = w ^ (0x7F * kUnos);
        if (!((w - 0x20 * kUnos) & ~w & kAltos) && !(w & 0xFF80FF80FF80FF80ull) && !((del - kUnos) & ~del & kAltos))
            continue;
        for (qsizetype k = i; k < i + 4; ++k)
            if (esControl(p[k])) return k;
    }
    for (; i < n; ++i)
        if (esControl(p[i])) return i;
    return -1;
}

bool rompeLinea(QStringView s) { return controlEn(s) >= 0; }

int campoQueRompeLinea(const TRegistroInterfaz& r) {
    for (int i = 0; i < TRegistroInterfaz::kCampos; ++i)
        if (rompeLinea(r.Campos[size_t(i)])) return i;
    return -1;
}

QString nombreCampo(int campo) {
    QString n = QStringLiteral("CAMPO") + QString::number(campo + 1);
    if (campo >= 0 && campo < kColumnas)
        if (const char* origen = kDefColumnas[size_t(campo)].origen)
            n += QStringLiteral(" (") + QLatin1String(origen) + QLatin1Char(')');
    return n;
}

void agregarLineaPlana(const TRegistroInterfaz& r, QString& out) {
    qsizetype n = TRegistroInterfaz::kCampos;
    for (const QString& v : r.Campos) n += v.size();
    char16_t* p = ampliar(out, n);
    for (const QString& v : r.Campos) {
        p = copiar(QStringView(v), p);
        *p++ = '\t';
    }
}

QString LineaPlana(const TRegistroInterfaz& r) {
    QString out;
    agregarLineaPlana(r, out);
    return out;
}

void escaparJson(const QString& value, QString& out) {
    char16_t* p = ampliar(out, largoEscapado(value));
    escribirEscapado(value, p);
}

void agregarParesJson(const TRegistroInterfaz& r, QString& out) {
    const auto& k = claves();
    // Room for the worst case (every character a \u escape), written in one pass and then
    // cut to what was written. Per pair: key, value, closing quote, comma (not after the
    // last), CR LF.
    qsizetype n = 3 * TRegistroInterfaz::kCampos + (TRegistroInterfaz::kCampos - 1);
    for (int i = 0; i < TRegistroInterfaz::kCampos; ++i) n += k[size_t(i)].size() + 6 * r.Campos[size_t(i)].size();
    const qsizetype inicio = out.size();
    char16_t* const base = ampliar(out, n);
    char16_t* p = base;
    for (int i = 0; i < TRegistroInterfaz::kCampos; ++i) {
        p = copiar(QStringView(k[size_t(i)]), p);
        p = escribirEscapado(r.Campos[size_t(i)], p);
        p = copiar(i + 1 < TRegistroInterfaz::kCampos ? QLatin1String("\",\r\n") : QLatin1String("\"\r\n"), p);
    }
    out.resize(inicio + (p - base));
}

QString TextoParesJson(const TRegistroInterfaz& r) {
    QString out;
    agregarParesJson(r, out);
    return out;
}

} // namespace nmplimo
