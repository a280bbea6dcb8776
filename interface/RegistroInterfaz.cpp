#include "RegistroInterfaz.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "runtime/Exceptions.h"
#include "runtime/NumberFormat.h"
#include "runtime/Text.h"

namespace nmplimo {

QString GetMes(uint16_t pSmMes) {
    static const char* const kMeses[12] = {"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO", "JULIO",
                                           "AGOSTO", "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    if (pSmMes < 1 || pSmMes > 12) return QString();
    return QString::fromLatin1(kMeses[pSmMes - 1]);
}

QString TextoClasificacion(const QString& tipCont) {
    if (tipCont == QLatin1String("N")) return QStringLiteral("NOMINA");
    if (tipCont == QLatin1String("A")) return QStringLiteral("PARAFISCALES");
    if (tipCont == QLatin1String("S")) return QStringLiteral("SEGURIDAD SOCIAL");
    if (tipCont == QLatin1String("P")) return QStringLiteral("PROVISIONES");
    if (tipCont == QLatin1String("O")) return QStringLiteral("OTROS");
    return QStringLiteral("NO INCLUIDO");
}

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

ConstructorRegistro::ConstructorRegistro(const data::TDataSet& ds) {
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

QString ConstructorRegistro::periodo(rt::TDateTime fechaProceso) const {
    return TextoPeriodo(TextoClasificacion(field(TIP_CONT)->AsString()), fechaProceso);
}

namespace {

QString numberText(const data::TField* f, QChar sep) {
    return f->IsNull() ? QString() : rt::FloatToStrSep(f->AsFloat(), sep);
}

} // namespace

void ConstructorRegistro::construir(rt::TDateTime fecha, const QString& periodo, int32_t posicion, QChar sep,
                                    TRegistroInterfaz& r) const {
    field(0);  // a missing field fails the movement before anything is built
    for (QString& c : r.Campos) c.clear();
    auto& c = r.Campos;

    const QString fechaTexto = rt::FormatDateTime(QStringLiteral("DD.MM.YYYY"), fecha);
    const QString subCue2 = mFields[SUB_CUE2]->AsString();
    const QString subCue2T = rt::Trim(subCue2);
    const QString natTran = rt::Trim(mFields[NAT_TRAN]->AsString());
    const QString subCue1T = rt::Trim(mFields[SUB_CUE1]->AsString());
    const QString ccoRela = mFields[CCO_RELA]->AsString();
    const QString ccoRelaT = rt::Trim(ccoRela);

    c[0] = fechaTexto;
    c[1] = QStringLiteral("SN");
    c[3] = fechaTexto;
    c[4] = QStringLiteral("COP");
    c[7] = periodo;
    c[8] = periodo;
    c[9] = QString::number(posicion);
    c[10] = QStringLiteral("O");
    c[11] = subCue2T;
    // Only the two natures the movement tables hold have an indicator; any other leaves the
    // field empty rather than repeating another movement's.
    if (natTran == QLatin1String("C")) c[12] = QStringLiteral("H");
    else if (natTran == QLatin1String("D")) c[12] = QStringLiteral("S");
    if (subCue2 == QLatin1String("K")) {
        const QString tercero = rt::Trim(mFields[COD_TREL]->AsString());
        c[13] = (!tercero.isEmpty() && tercero != QLatin1String("0")) ? tercero : subCue1T;
    } else {
        c[13] = subCue1T;
    }
    c[16] = numberText(mFields[VAL_TRAN], sep);
    c[18] = mFields[COD_INTE]->AsString();
    c[24] = rt::Trim(mFields[COD_CUEN]->AsString()) + QStringLiteral(" - ") + rt::Trim(mFields[DtfNomCuen]->AsString());
    if (subCue2T == QLatin1String("S")) c[26] = QStringLiteral("Z2");
    if (!ccoRelaT.isEmpty()) {
        const QChar first = ccoRelaT[0];
        if (first == QLatin1Char('D') || first == QLatin1Char('C') || first == QLatin1Char('I')) c[27] = ccoRelaT;
    }
    if (ccoRela.size() <= 10) c[28] = ccoRelaT;
    if (subCue2T == QLatin1String("S")) c[32] = numberText(mFields[COD_EMPL], sep);
    if (!c[28].isEmpty()) {
        const data::TField* conc = mFields[COD_CONC];
        c[33] = CodigoConcepto(conc->IsNull() ? 0 : conc->AsInteger());
    }
}

void agregarLineaPlana(const TRegistroInterfaz& r, QString& out) {
    for (const QString& v : r.Campos) {
        out += v;
        out += QLatin1Char('\t');
    }
}

QString LineaPlana(const TRegistroInterfaz& r) {
    QString out;
    agregarLineaPlana(r, out);
    return out;
}

void escaparJson(const QString& value, QString& out) {
    static const char kHex[] = "0123456789abcdef";
    for (QChar ch : value) {
        const char16_t u = ch.unicode();
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (u < 0x20) {
                out += QLatin1String("\\u00");
                out += QLatin1Char(kHex[u >> 4]);
                out += QLatin1Char(kHex[u & 15]);
            } else {
                out += ch;
            }
        }
    }
}

void agregarParesJson(const TRegistroInterfaz& r, QString& out) {
    for (int i = 0; i < TRegistroInterfaz::kCampos; ++i) {
        out += QLatin1String("\"CAMPO");
        out += QString::number(i + 1);
        out += QLatin1String("\":\"");
        escaparJson(r.Campos[size_t(i)], out);
        out += i + 1 < TRegistroInterfaz::kCampos ? QLatin1String("\",\r\n") : QLatin1String("\"\r\n");
    }
}

QString TextoParesJson(const TRegistroInterfaz& r) {
    QString out;
    agregarParesJson(r, out);
    return out;
}

} // namespace nmplimo
