// The ledger's movement builder: a movement's posting line, the files' title line and
// names. CorridaComprobantes runs the ledger over them.
#include "Comprobantes.h"

#include "FormatoComprobantes.h"
#include "RegistroInterfaz.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "library/Numeros.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"
#include "runtime/Text.h"

namespace nmplimo {

QString TituloComprobantes() {
    QString t;
    for (const ColumnaComprobante& c : kTitulosComprobante) {
        if (!t.isEmpty()) t += QLatin1Char('\t');
        t += QLatin1String(c.titulo);
    }
    return t;
}

QString NombreComprobante(int32_t numero) {
    const QString n = QString::number(numero);
    // Two digits as the accounting department knows them; past 99 the plain number, since
    // the last two digits would name (and replace) a file of the same run.
    const QString cifras =
        numero <= 99 ? GnLibre::CorregirLongitud(2, n, QLatin1Char('I'), QLatin1Char('0'), QLatin1Char('D')) : n;
    return cifras + QStringLiteral("-Comprobantes");
}

ConstructorComprobante::ConstructorComprobante(const data::TDataSet& ds, rt::TDateTime fecha, QChar sep)
    : mDataSet(&ds),
      mCampos(ds),
      mFecha(rt::FormatDateTime(QStringLiteral("DD.MM.YYYY"), fecha)),
      mSufijoPeriodo(TextoPeriodo(QString(), fecha)),
      mSep(sep) {
    for (int i = 0; i < 6; ++i) mPeriodos[size_t(i)] = TextoClasificacion(i) + mSufijoPeriodo;
}

const QString& ConstructorComprobante::leer(CampoLeido<kCamposComprobante> campo) const {
    QString& texto = mLeidos[campo.indice];
    mCampos[campo]->ReadString(texto);
    return texto;
}

void ConstructorComprobante::construir(int32_t contador, Movimiento& m) const {
    if (!mCampos.completos()) throw rt::EDatabaseError(mCampos.falta());
    // Read forward only, a stored value its column cannot hold reads null: the movement
    // fails, named with the column and the value, before anything is built.
    ComprobarValoresLeidos(*mDataSet);
    TRegistroInterfaz& r = m.registro;
    // Every column is written into the room it had for the previous movement.
    auto poner = [&r](Columna c, QStringView v) -> QString& {
        QString& campo = r[c];
        campo.resize(0);
        campo += v;
        return campo;
    };
    const QString& periodo = mPeriodos[size_t(IndiceClasificacion(leer("TIP_CONT")))];
    const data::TField* valTran = mCampos["VAL_TRAN"];
    const bool nulo = valTran->IsNull();
    const double valor = nulo ? 0 : ImporteMovimiento(valTran, *mDataSet);
    const QString& natTran = leer("NAT_TRAN");
    m.debito = natTran == QLatin1String("D");
    const QString& subCue2 = leer("SUB_CUE2");
    const QStringView subCue2T = rt::TrimView(subCue2);
    const QStringView cuenta =
        CuentaMovimiento(subCue2, subCue2 == QLatin1String("K") ? QStringView(leer("COD_TREL")) : QStringView(), leer("SUB_CUE1"));
    const QString& ccoRela = leer("CCO_RELA");
    const QStringView ccoRelaT = rt::TrimView(ccoRela);
    QString& itemTxt = poner(Columna::ItemTxt, rt::TrimView(leer("COD_CUEN")));
    itemTxt += QLatin1String(" - ");
    itemTxt += rt::TrimView(leer("DtfNomCuen"));
    // A tab or line break inside a value would add a column or forge a line of the file; any
    // other control character would cut or garble it.
    const std::pair<QStringView, const char*> valores[] = {
        {periodo, "Ref.Doc (TIP_CONT)"}, {subCue2T, "AccType (SUB_CUE2)"},    {natTran, "D/C Ind. (NAT_TRAN)"},
        {cuenta, "Account (SUB_CUE1, COD_TREL)"}, {itemTxt, "ItemTxt (COD_CUEN, DtfNomCuen)"},
        {ccoRelaT, "Cost center (CCO_RELA)"}};
    for (const auto& [texto, campo] : valores)
        if (rompeLinea(texto)) rechazarSaltoDeLinea(mDataSet->RecNo(), QString::fromLatin1(campo), texto);

    for (const DefColumna& d : kDefColumnas)
        if (d.columna != Columna::ItemTxt) r[d.columna].resize(0);
    poner(Columna::DocumentDate, mFecha);
    poner(Columna::DocType, u"AC");
    poner(Columna::PostingDate, mFecha);
    poner(Columna::Curr, u"CO$");
    poner(Columna::RefDoc, periodo);
    poner(Columna::HeaderText, periodo);
    r[Columna::ItemNbr] = QString::number(contador);
    poner(Columna::DocumentInd, u"O");
    poner(Columna::AccType, subCue2T);
    poner(Columna::DCInd, rt::TrimView(natTran));
    poner(Columna::Account, cuenta);
    if (!nulo) r[Columna::Amount] = rt::FloatToStrSep(valor, mSep);
    poner(Columna::BusArea, u"CBA");
    if (subCue2 == QLatin1String("K")) poner(Columna::PaymBlockInd, u"A");
    if (subCue2T == QLatin1String("S")) poner(Columna::TaxCode, u"Z2");
    if (ccoRelaT.startsWith(QLatin1Char('Z'))) poner(Columna::WBS, ccoRelaT);
    if (!ccoRela.startsWith(QLatin1Char('Z'))) poner(Columna::CostCenter, ccoRelaT);
}

} // namespace nmplimo
