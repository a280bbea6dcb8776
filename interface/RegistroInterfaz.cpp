#include "RegistroInterfaz.h"

#include "CamposMovimiento.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "runtime/Exceptions.h"
#include "runtime/ExactDecimal.h"
#include "runtime/NumberFormat.h"
#include "runtime/Text.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nmplimo {

QString GetMes(uint16_t pSmMes) {
    static const char* const kMeses[12] = {"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO", "JULIO",
                                           "AGOSTO", "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    // A month outside 1 to 12 gives an empty text instead of an index outside the table.
    if (pSmMes < 1 || pSmMes > 12) return QString();
    return QString::fromLatin1(kMeses[pSmMes - 1]);
}

namespace {

// The order is that of the indices indiceClasificacion() returns, and the builder's cached period
// texts follow it too, so a new entry must be added in all three places.
const char* const kClasificaciones[6] = {"NOMINA", "PARAFISCALES", "SEGURIDAD SOCIAL", "PROVISIONES", "OTROS", "NO INCLUIDO"};

// Position of TIP_CONT, as read, in kClasificaciones; anything else is "NO INCLUIDO".
int indiceClasificacion(const QString& tipCont) {
    // The code is compared as read, without trimming or case folding: "N" gives 0, while "n", "N "
    // and an empty text give 5.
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

// The index must be 0 to 5, as IndiceClasificacion() returns it.
QString TextoClasificacion(int indice) { return QString::fromLatin1(kClasificaciones[indice]); }

// The classification "NOMINA" with a date in March 2024 gives "NOMINA MARZO 2024": the month is
// formatted as "03", read back as 3 and named by GetMes().
QString TextoPeriodo(const QString& clasificacion, rt::TDateTime fechaProceso) {
    const int mes = rt::FormatDateTime(QStringLiteral("MM"), fechaProceso).toInt();
    return clasificacion + QLatin1Char(' ') + GetMes(uint16_t(mes)) + QLatin1Char(' ') +
           rt::FormatDateTime(QStringLiteral("YYYY"), fechaProceso);
}

// Several concepts share one code (1100 and 1104 both give "500122"). A concept outside the list
// gives an empty text, and so does 0, which construir() passes for a null concept.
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

// With "K" the account is the trimmed codTrel, unless that is blank or "0": " 900 " gives "900",
// while "0" falls back to subCue1. The result is a view into the arguments, so their texts must
// outlive it.
QStringView CuentaMovimiento(QStringView subCue2, QStringView codTrel, QStringView subCue1) {
    if (subCue2 == QLatin1String("K")) {
        const QStringView tercero = rt::TrimView(codTrel);
        if (!tercero.isEmpty() && tercero != QLatin1String("0")) return tercero;
    }
    return rt::TrimView(subCue1);
}

namespace {

// The current movement as the rules read it: a text field that is null reads as empty, a
// whole number as 0.
class Movimiento {
public:
    explicit Movimiento(const data::TDataSet& ds) : mDs(ds), mCampos(ds) {
        if (!mCampos.completos()) throw rt::EDatabaseError(mCampos.falta());
        ComprobarValoresLeidos(ds);
    }
    QString texto(CampoLeido<kCamposMovimiento> c) const { return mCampos[c]->AsString(); }
    int32_t entero(CampoLeido<kCamposMovimiento> c) const { return mCampos[c]->IsNull() ? 0 : mCampos[c]->AsInteger(); }
    // The general number form with the run's decimal separator; empty for a null.
    QString numero(CampoLeido<kCamposMovimiento> c, QChar sep) const {
        const data::TField* f = mCampos[c];
        return f->IsNull() ? QString() : rt::FloatToStrSep(ImporteMovimiento(f, mDs), sep);
    }

private:
    const data::TDataSet& mDs;
    const CamposDelMovimiento mCampos;
};

} // namespace

TRegistroInterfaz RegistroDelMovimiento(const data::TDataSet& movimientos, rt::TDateTime fechaProceso, int32_t posicion,
                                        QChar sep) {
    const Movimiento mov(movimientos);
    const QString fecha = rt::FormatDateTime(QStringLiteral("DD.MM.YYYY"), fechaProceso);
    const QString periodo = TextoPeriodo(TextoClasificacion(mov.texto("TIP_CONT")), fechaProceso);
    const QString subCue2 = mov.texto("SUB_CUE2");
    const QString natTran = rt::Trim(mov.texto("NAT_TRAN"));
    const QString ccoRela = mov.texto("CCO_RELA");
    const QString centro = rt::Trim(ccoRela);

    TRegistroInterfaz r;
    r[Columna::DocumentDate] = fecha;
    r[Columna::DocType] = QStringLiteral("SN");
    r[Columna::PostingDate] = fecha;
    r[Columna::Curr] = QStringLiteral("COP");
    r[Columna::RefDoc] = periodo;
    r[Columna::HeaderText] = periodo;
    r[Columna::ItemNbr] = QString::number(posicion);
    r[Columna::DocumentInd] = QStringLiteral("O");
    r[Columna::AccType] = rt::Trim(subCue2);
    // Only the two natures the movement tables hold have an indicator.
    if (natTran == QLatin1String("C")) r[Columna::DCInd] = QStringLiteral("H");
    else if (natTran == QLatin1String("D")) r[Columna::DCInd] = QStringLiteral("S");
    const QString tercero = subCue2 == QLatin1String("K") ? mov.texto("COD_TREL") : QString();
    r[Columna::Account] = CuentaMovimiento(subCue2, tercero, mov.texto("SUB_CUE1")).toString();
    r[Columna::Amount] = mov.numero("VAL_TRAN", sep);
    r[Columna::BusArea] = mov.texto("COD_INTE");
    r[Columna::ItemTxt] = rt::Trim(mov.texto("COD_CUEN")) + QStringLiteral(" - ") + rt::Trim(mov.texto("DtfNomCuen"));
    if (rt::Trim(subCue2) == QLatin1String("S")) r[Columna::TaxCode] = QStringLiteral("Z2");
    if (centro.startsWith(QLatin1Char('D')) || centro.startsWith(QLatin1Char('C')) || centro.startsWith(QLatin1Char('I')))
        r[Columna::WBS] = centro;
    if (ccoRela.size() <= 10) r[Columna::CostCenter] = centro;
    if (rt::Trim(subCue2) == QLatin1String("S")) r[Columna::InvoiceRef] = mov.numero("COD_EMPL", sep);
    if (!r[Columna::CostCenter].isEmpty()) r[Columna::SCBInd] = CodigoConcepto(mov.entero("COD_CONC"));
    return r;
}

namespace {

// A control character (Unicode's Cc: below U+0020, U+007F to U+009F): a tab or line break
// would add a column or a line, a NUL cuts the line short for many readers, and none of
// them is a character an account or a text of the ledger holds.
inline bool esControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

} // namespace

// Every record is scanned and control characters are rare, so several UTF-16 units are
// tested at a time for one below U+0020, at U+007F or above U+007F, and only such a group is
// looked at unit by unit.
qsizetype controlEn(QStringView s) {
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    constexpr uint64_t kUnos = 0x0001000100010001ull, kAltos = 0x8000800080008000ull;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight units at a time where the processor has it: a unit outside U+0020..U+007E is
    // one whose distance from U+0020 is above 0x5E, which one saturating subtraction shows.
    const __m128i k20 = _mm_set1_epi16(0x20), k5E = _mm_set1_epi16(0x5E), cero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i dentro = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, k20), k5E), cero);
        if (_mm_movemask_epi8(dentro) == 0xFFFF) continue;
        for (qsizetype k = i; k < i + 8; ++k)
            if (esControl(p[k])) return k;
    }
#endif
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

int campoQueRompeLinea(const TRegistroInterfaz& r, ConjuntoColumnas columnas) {
    for (std::size_t i = 0; i < columnas.size(); ++i)
        if (rompeLinea(r[columnas[i]])) return int(i);
    return -1;
}

QString nombreCampo(int campo) {
    QString n = QStringLiteral("CAMPO") + QString::number(campo + 1);
    // The source is added only where the column table gives one; other indices get the plain name,
    // such as CAMPO1 for index 0.
    if (campo >= 0 && campo < kColumnas)
        if (const char* origen = kDefColumnas[size_t(campo)].origen)
            n += QStringLiteral(" (") + QLatin1String(origen) + QLatin1Char(')');
    return n;
}

QString LineaPlana(const TRegistroInterfaz& r, ConjuntoColumnas columnas) {
    QString linea;
    for (Columna c : columnas) linea += r[c] + QLatin1Char('\t');
    return linea;
}

QString TextoJson(const QString& value) {
    QString cuerpo;
    for (QChar ch : value) {
        switch (ch.unicode()) {
        case '"': cuerpo += QLatin1String("\\\""); break;
        case '\\': cuerpo += QLatin1String("\\\\"); break;
        case '\b': cuerpo += QLatin1String("\\b"); break;
        case '\f': cuerpo += QLatin1String("\\f"); break;
        case '\n': cuerpo += QLatin1String("\\n"); break;
        case '\r': cuerpo += QLatin1String("\\r"); break;
        case '\t': cuerpo += QLatin1String("\\t"); break;
        default:
            if (ch.unicode() < 0x20) cuerpo += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
            else cuerpo += ch;
        }
    }
    return cuerpo;
}

QString TextoParesJson(const TRegistroInterfaz& r, ConjuntoColumnas columnas) {
    QString pares;
    for (std::size_t i = 0; i < columnas.size(); ++i)
        pares += QStringLiteral("\"CAMPO%1\":\"").arg(i + 1) + TextoJson(r[columnas[i]]) +
                 (i + 1 < columnas.size() ? QLatin1String("\",\r\n") : QLatin1String("\"\r\n"));
    return pares;
}

} // namespace nmplimo
