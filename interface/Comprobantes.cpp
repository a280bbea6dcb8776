// The ledger posting file: the movements of CdsNmNcmov as files of 992 posting lines, a
// balancing bridge line per file when the run spreads over several, and the grand totals.
#include "Comprobantes.h"

#include "DNmPlimo.h"
#include "ProgressWindow.h"
#include "RegistroInterfaz.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "library/Numeros.h"
#include "library/UGnLibre.h"
#include "CorridaSalida.h"

#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"
#include "runtime/Text.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <cmath>
#include <memory>

namespace nmplimo {

QString TituloComprobantes() {
    // Four pairs of titles come as one literal each, the tab between them included.
    return QStringLiteral("Document date") + QLatin1Char('\t') + QStringLiteral("DocType\tDoc No") + QLatin1Char('\t') +
           QStringLiteral("Posting Date") + QLatin1Char('\t') + QStringLiteral("Curr.\tRate") + QLatin1Char('\t') +
           QStringLiteral("Transl.Date\tRef.Doc\tHeader Text\tItemNbr\tDocument Ind") + QLatin1Char('\t') +
           QStringLiteral("AccType\tD/C Ind.") + QLatin1Char('\t') + QStringLiteral("Account\tNew C/code") +
           QLatin1Char('\t') +
           QStringLiteral("AmountLC\tAmount\tTax Ind\tBus.Area\tPaymTerms\tPaymMeth\tPaymBlockInd\tBasel.Date\t"
                          "Allocation\tItemTxt\tValueDate\tTaxCode\tWBS\tCost center\tProfit center\tPosting Key\t"
                          "Special GL indic\tInvoice Ref\tSCB Ind");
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
      mFecha(rt::FormatDateTime(QStringLiteral("DD.MM.YYYY"), fecha)),
      mSufijoPeriodo(TextoPeriodo(QString(), fecha)),
      mSep(sep) {
    static const char* const kNames[kCount] = {"TIP_CONT", "SUB_CUE1", "SUB_CUE2", "NAT_TRAN", "COD_TREL",
                                               "VAL_TRAN", "COD_CUEN", "DtfNomCuen", "CCO_RELA"};
    for (int i = 0; i < kCount; ++i) {
        mFields[size_t(i)] = ds.FindField(QString::fromLatin1(kNames[i]));
        if (!mFields[size_t(i)] && mMissing.isEmpty())
            mMissing = QStringLiteral("Field '%1' not found").arg(QString::fromLatin1(kNames[i]));
    }
    for (int i = 0; i < 6; ++i) mPeriodos[size_t(i)] = TextoClasificacion(i) + mSufijoPeriodo;
}

void ConstructorComprobante::construir(int32_t contador, Movimiento& m) const {
    if (!mMissing.isEmpty()) throw rt::EDatabaseError(mMissing);
    const auto& f = mFields;
    auto leer = [&](Campo campo) -> const QString& {
        f[campo]->ReadString(mLeidos[campo]);
        return mLeidos[campo];
    };
    const QString& periodo = mPeriodos[size_t(IndiceClasificacion(leer(TIP_CONT)))];
    const data::TField* valTran = f[VAL_TRAN];
    const bool nulo = valTran->IsNull();
    m.valor = nulo ? 0 : ImporteMovimiento(valTran, *mDataSet);
    const QString& natTran = leer(NAT_TRAN);
    m.debito = natTran == QLatin1String("D");
    const QString& subCue2 = leer(SUB_CUE2);
    const QStringView subCue2T = rt::TrimView(subCue2);
    const QStringView cuenta =
        CuentaMovimiento(subCue2, subCue2 == QLatin1String("K") ? QStringView(leer(COD_TREL)) : QStringView(), leer(SUB_CUE1));
    const QString& ccoRela = leer(CCO_RELA);
    const QStringView ccoRelaT = rt::TrimView(ccoRela);
    const bool zeta = ccoRelaT.startsWith(QLatin1Char('Z'));
    const bool zetaLeido = ccoRela.startsWith(QLatin1Char('Z'));
    QString itemTxt = rt::TrimView(leer(COD_CUEN)).toString();
    itemTxt += QLatin1String(" - ");
    itemTxt += rt::TrimView(leer(DtfNomCuen));
    // A tab or line break inside a value would add a column or forge a line of the file.
    const std::pair<QStringView, const char*> valores[] = {
        {periodo, "Ref.Doc (TIP_CONT)"}, {subCue2T, "AccType (SUB_CUE2)"},    {natTran, "D/C Ind. (NAT_TRAN)"},
        {cuenta, "Account (SUB_CUE1, COD_TREL)"}, {itemTxt, "ItemTxt (COD_CUEN, DtfNomCuen)"},
        {ccoRelaT, "Cost center (CCO_RELA)"}};
    for (const auto& [valor, campo] : valores)
        if (rompeLinea(valor))
            throw rt::EConvertError(QStringLiteral("Movimiento %1: el campo %2 contiene un tabulador o un salto de línea")
                                        .arg(mDataSet->RecNo())
                                        .arg(QString::fromLatin1(campo)));

    const QChar tab = QLatin1Char('\t');
    QString& l = m.linea;
    l.resize(0);   // keeps its room for the next line
    l.reserve(256);
    l += mFecha; l += tab;                                   //  1 Document date
    l += QLatin1String("AC\t\t");                            //  2 DocType, 3 Doc No
    l += mFecha; l += tab;                                   //  4 Posting Date
    l += QLatin1String("CO$\t\t\t");                         //  5 Curr., 6 Rate, 7 Transl.Date
    l += periodo; l += tab;                                  //  8 Ref.Doc
    l += periodo; l += tab;                                  //  9 Header Text
    l += QString::number(contador); l += tab;                // 10 ItemNbr
    l += QLatin1String("O\t");                               // 11 Document Ind
    l += subCue2T; l += tab;                                 // 12 AccType
    l += rt::TrimView(natTran); l += tab;                    // 13 D/C Ind.
    l += cuenta; l += tab;                                   // 14 Account
    l += QLatin1String("\t\t");                              // 15 New C/code, 16 AmountLC
    m.importe = nulo ? QString() : rt::FloatToStrSep(m.valor, mSep);
    l += m.importe;                                          // 17 Amount
    l += tab;
    l += QLatin1String("\tCBA\t\t\t");                       // 18 Tax Ind, 19 Bus.Area, 20, 21
    if (subCue2 == QLatin1String("K")) l += QLatin1Char('A'); // 22 PaymBlockInd
    l += QLatin1String("\t\t\t");                            // 23 Basel.Date, 24 Allocation
    l += itemTxt; l += tab;                                  // 25 ItemTxt
    l += tab;                                                // 26 ValueDate
    if (subCue2T == QLatin1String("S")) l += QLatin1String("Z2"); // 27 TaxCode
    l += tab;
    if (zeta) l += ccoRelaT;                                 // 28 WBS
    l += tab;
    if (!zetaLeido) l += ccoRelaT;                           // 29 Cost center
    l += QLatin1String("\t\t\t\t\t\t");                      // 29's tab, 30 to 34 empty
}

} // namespace nmplimo

namespace {



} // namespace

QString TDtmNmPlimo::GetlineCtaPte(rt::Extended pExValDebi, rt::Extended pExValCredi, int32_t pInContador,
                                   const QString& pStNatTran) const {
    const QString fecha = rt::FormatDateTime(QStringLiteral("DD.MM.YYYY"), gDtFechaProceso);
    const QString obsErva = CdsNmNcmov->FieldByName(QStringLiteral("OBS_ERVA"))->AsString();
    const QString importe = rt::FloatToStrSep(std::fabs(pExValDebi - pExValCredi), rt::formatSettings().DecimalSeparator);
    const QChar tab = QLatin1Char('\t');
    QString l;
    l += fecha; l += tab;                                    //  1
    l += QLatin1String("AC\t\t");                            //  2, 3
    l += fecha; l += tab;                                    //  4
    l += QLatin1String("CO$\t\t\t");                         //  5, 6, 7
    l += obsErva; l += tab;                                  //  8
    l += obsErva; l += tab;                                  //  9
    l += QString::number(pInContador); l += tab;             // 10
    l += QLatin1String("O\tS\t");                            // 11, 12
    l += pStNatTran; l += tab;                               // 13
    l += gStCuentaPuente; l += tab;                          // 14
    l += QLatin1String("\t\t");                              // 15, 16
    l += importe; l += tab;                                  // 17
    l += QLatin1String("\tCBA\t\t\t\t\t\t");                 // 18, 19, 20 to 24
    l += obsErva; l += QStringLiteral(" - CUENTA PUENTE\t"); // 25
    return l;
}

void TDtmNmPlimo::procesar() {
    using nmplimo::kMovimientosPorComprobante;
    mComprobantes = {};
    nmplimo::CuentasComprobantes& cuentas = mComprobantes;
    auto registrar = [&](const QString& mensaje) {
        ++cuentas.errores;
        DtmGnLibre->GrabarLogQ2Cli(mensaje);
    };

    std::unique_ptr<nmplimo::IProgressWindow> progreso = nmplimo::crearVentanaProgreso(this);

    int32_t contador = 1;
    int32_t archivo = 1;
    rt::Extended debitoArchivo = 0, creditoArchivo = 0;
    QByteArray lista;  // the lines of the current file in the code page, each with its CR LF
    int32_t lineas = 0;
    QString titulo;
    // A file whose save failed is not tried again at the end: its lines and bridge line
    // are already in the list, and a second attempt could only repeat them.
    bool guardadoFallido = false;
    data::SClientDataSet& mov = *CdsNmNcmov;
    const QChar sep = rt::formatSettings().DecimalSeparator;
    // The run's summary and the one manifest of all its files, which a later, shorter run
    // replaces; a dry run writes none of them.
    nmplimo::CorridaSalida corrida(QStringLiteral("Generar Comprobantes"), nmplimo::manifiestoComprobantes(gStRutaDestino),
                                   nmplimo::conjuntoComprobantes());

    // Each line is encoded once, as it is added; characters the code page cannot hold are
    // written as "?" and the run says how many.
    const rt::CodePage& cp = rt::CodePage::current();
    qsizetype reemplazados = 0, lineasAfectadas = 0;
    auto agregar = [&](const QString& linea) {
        if (const qsizetype r = cp.encodeAppend(linea, lista); r > 0) {
            reemplazados += r;
            ++lineasAfectadas;
        }
        lista.append("\r\n", 2);
        ++lineas;
    };
    auto puente = [&] {
        agregar(GetlineCtaPte(debitoArchivo, creditoArchivo, contador,
                              creditoArchivo >= debitoArchivo ? QStringLiteral("D") : QStringLiteral("C")));
    };
    auto guardar = [&] {
        const QString nombre = gStRutaDestino + QLatin1Char('/') + nmplimo::NombreComprobante(archivo);
        try {
            // Through a temporary beside the final file: never half a file, and an earlier
            // file of the same name stays whole when this one fails.
            nmplimo::ArchivoSalida salida(nombre, corrida);
            salida.write(lista);
            salida.commit();
        } catch (...) {
            guardadoFallido = true;
            throw;
        }
        cuentas.archivos << nombre;
    };

    try {
        // The list is emptied first, so even a run that fails at once starts clean.
        DtmGnLibre->InicLog();
        mov.First();
        corrida.recorrido(mov.RecordCount());
        progreso->Inicializar(mov.RecordCount(), true);
        progreso->MensajeDelProceso(QStringLiteral("Procesando, por favor espere"));
        // Posting lines with no account would be sent to the ledger: refused before any file.
        if (mov.RecordCount() > kMovimientosPorComprobante && rt::Trim(gStCuentaPuente).isEmpty())
            throw rt::Exception(QStringLiteral("Por favor asigne la cuenta contable puente"));

        titulo = nmplimo::TituloComprobantes();
        agregar(titulo);

        const data::ControlsPaused pausa(mov);

        const nmplimo::ConstructorComprobante constructor(mov, gDtFechaProceso, sep);
        nmplimo::ConstructorComprobante::Movimiento m;
        while (!mov.Eof() && progreso->ContinuarProceso()) {
            try {
                progreso->EmpleadoActual(mov.RecNo(), QString());
                constructor.construir(contador, m);
                // Counted only once the whole line is built: the totals never include a
                // movement whose line is missing.
                agregar(m.linea);
                ++contador;
                if (m.debito) {
                    cuentas.totalDebito += m.valor;
                    debitoArchivo += m.valor;
                } else {
                    cuentas.totalCredito += m.valor;
                    creditoArchivo += m.valor;
                }
                ++cuentas.escritos;
                corrida.escrito(m.importe, sep, m.debito);
            } catch (const std::exception& e) {
                ++cuentas.fallidos;
                corrida.fallido();
                registrar(rt::messageOf(e));
            }
            // A full file is closed only when another movement follows; the last one's file
            // is closed below with the totals, so no empty file follows it.
            if (lineas == kMovimientosPorComprobante + 1 && mov.RecNo() != mov.RecordCount()) {
                puente();
                guardar();
                ui::Application()->ProcessMessages();
                ++archivo;
                contador = 1;
                lista.clear();
                lineas = 0;
                agregar(titulo);
                debitoArchivo = 0;
                creditoArchivo = 0;
            }
            mov.Next();
            progreso->EmpleadoActualTerminado();
        }
    } catch (const std::exception& e) {
        registrar(rt::messageOf(e));
    }

    // Also after a failure: the current file with what it holds, then the run's end.
    try {
        if (lineas > 0 && !guardadoFallido) {
            if (archivo > 1) puente();
            agregar(QStringLiteral("\t\t\t\tD\t") + rt::FloatToStrSep(cuentas.totalDebito, sep) + QStringLiteral("\tC\t") +
                    rt::FloatToStrSep(cuentas.totalCredito, sep) + QStringLiteral("\r\r"));
            guardar();
        }
    } catch (const std::exception& e) {
        registrar(rt::messageOf(e));
    }
    lista.clear();
    if (reemplazados > 0) {
        corrida.reemplazados(reemplazados);
        registrar(nmplimo::MensajeReemplazos(reemplazados, lineasAfectadas, QStringLiteral("líneas"), cp.number()));
    }
    try {
        mov.Close();
    } catch (const std::exception& e) {
        registrar(rt::messageOf(e));
    }
    try {
        corrida.terminar(progreso.get());
    } catch (const std::exception& e) {
        registrar(rt::messageOf(e));
    }
    progreso->Finalizar();
    if (mForm) mForm->setErroresEnabled(cuentas.errores > 0);
    // The window stays up behind the message, with the run's summary in its details.
    ui::ShowMessage(cuentas.errores > 0 ? nmplimo::kMsgConErrores : nmplimo::kMsgSinErrores);
    progreso.reset();
}
