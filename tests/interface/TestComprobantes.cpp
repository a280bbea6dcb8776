// The ledger posting file over ledger movements made for each case in a private copy of the
// demo database, read through the application server. Expected files are written out here
// from the file rules: 992 movements a file, a bridge line per file when there are several,
// the grand totals at the end.
#include "ModuloPrueba.h"

#include "runtime/DateTime.h"
#include "runtime/Manifest.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

const QString kOk = QStringLiteral("Proceso terminado satisfactoriamente");
const QString kConErrores = QStringLiteral("Proceso terminado con errores");
const QString kTitulo = QStringLiteral(
    "Document date\tDocType\tDoc No\tPosting Date\tCurr.\tRate\tTransl.Date\tRef.Doc\tHeader Text\tItemNbr\t"
    "Document Ind\tAccType\tD/C Ind.\tAccount\tNew C/code\tAmountLC\tAmount\tTax Ind\tBus.Area\tPaymTerms\tPaymMeth\t"
    "PaymBlockInd\tBasel.Date\tAllocation\tItemTxt\tValueDate\tTaxCode\tWBS\tCost center\tProfit center\tPosting Key\t"
    "Special GL indic\tInvoice Ref\tSCB Ind");

class ComprobantesTest : public qvtest::ModuloInterfazTest {
protected:
    void SetUp() override {
        montar(copiaDemo(), kTextos);
        out = dir.path();
        gStCuentaPuente = QStringLiteral("2815");
    }

    void TearDown() override {
        desmontar();
        gStCuentaPuente.clear();
    }

    // n ledger movements on 15 November 2020, OBS_ERVA 'MOV i' and CAS_CONT i for i = 1..n;
    // the odd ones debits of 1.5, the even ones credits of 1, unless told otherwise.
    void movimientos(int n, const QString& valor = QStringLiteral("CASE i % 2 WHEN 1 THEN 1.5 ELSE 1 END"),
                     const QString& naturaleza = QStringLiteral("CASE i % 2 WHEN 1 THEN 'D' ELSE 'C' END")) {
        sql(QStringLiteral("DELETE FROM NM_NCMOV WHERE FEC_PROC = '2020-11-15 00:00:00'"));
        if (n == 0) return;
        sql(QStringLiteral(
                "INSERT INTO NM_NCMOV (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, CAM_RELA, "
                "COD_CONC, COD_CUEN, SUB_CUE1, SUB_CUE2, SUB_CUE3, SUB_CUE4, SUB_CUE5, TIP_CONT, VAL_TRAN, NAT_TRAN, "
                "OBS_ERVA, EST_MOVI, CCO_RELA, COD_TREL, VAL_BASE, CAS_CONT) "
                "SELECT 'ADMIN', '2020-11-15 00:00:00', 'A', 1, 1, '2020-11-15 00:00:00', 1, 'SUELDO', 1100, '510506', "
                "'510506', 'S', '', '', '', 'N', %2, %3, 'MOV ' || i, 'A', '1001', '', 0, i "
                "FROM (WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) SELECT i FROM s)")
                .arg(n)
                .arg(valor, naturaleza));
    }

    void correr() {
        gDtFechaProceso = rt::EncodeDate(2020, 11, 15);
        gStRutaDestino = out;
        module->CdsNmNcmov->Close();
        module->CdsNmNcmov->ParamByName(QStringLiteral("PDTFEC_PROC"))->AsDateTime(gDtFechaProceso);
        module->CdsNmNcmov->Open();
        dialogs->messages.clear();
        module->procesar();
    }

    // The files of the folder but the run's manifest.
    QStringList archivos() {
        QStringList r = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
        r.removeAll(QStringLiteral("Comprobantes.manifest.json"));
        return r;
    }
    // The files the run's manifest lists, in its order, each checked against it.
    QStringList listados() {
        QStringList r;
        for (const rt::ManifestCheck& c : rt::verifyManifest(out + QStringLiteral("/Comprobantes.manifest.json"))) {
            EXPECT_EQ(c.line(), QStringLiteral("correcto: ") + c.name);
            r << c.name;
        }
        return r;
    }
    QByteArray archivo(const char* name) { return qvtest::readFile(out + QLatin1Char('/') + QLatin1String(name)); }

    // An empty in-memory movement list: the fields the ledger line reads, all text of `size`.
    static void camposDeTexto(data::SClientDataSet& memoria, int size) {
        for (const char* f : {"TIP_CONT", "SUB_CUE1", "SUB_CUE2", "NAT_TRAN", "COD_TREL", "VAL_TRAN", "COD_CUEN",
                              "DtfNomCuen", "CCO_RELA", "OBS_ERVA"})
            memoria.AddField(QString::fromLatin1(f), data::TFieldType::ftString, size);
        memoria.CreateDataSet();
    }
    // One run over `memoria` in place of the movement query.
    void procesarEn(data::SClientDataSet& memoria) {
        data::SClientDataSet* movimientos = module->CdsNmNcmov;
        module->CdsNmNcmov = &memoria;
        gDtFechaProceso = rt::EncodeDate(2020, 11, 15);
        gStRutaDestino = out;
        module->procesar();
        module->CdsNmNcmov = movimientos;
    }
};

// --- expected lines of the fixture's movements --------------------------------------------

const char* const kFecha = "15.11.2020";

// Movement i of the fixture as item `item` of its file.
QString lineaMovimiento(int i, int item) {
    const bool debito = i % 2 == 1;
    return QStringLiteral("15.11.2020\tAC\t\t15.11.2020\tCO$\t\t\tNOMINA NOVIEMBRE 2020\tNOMINA NOVIEMBRE 2020\t%1\tO\tS\t%2\t"
                          "510506\t\t\t%3\t\tCBA\t\t\t\t\t\t510506 - SUELDOS\t\tZ2\t\t1001\t\t\t\t\t\t")
        .arg(item)
        .arg(debito ? QStringLiteral("D") : QStringLiteral("C"), debito ? QStringLiteral("1.5") : QStringLiteral("1"));
}

QString lineaPuente(int registro, int item, const char* indicador, const char* importe) {
    const QString obs = QStringLiteral("MOV %1").arg(registro);
    return QStringLiteral("%1\tAC\t\t%1\tCO$\t\t\t%2\t%2\t%3\tO\tS\t%4\t2815\t\t\t%5\t\tCBA\t\t\t\t\t\t%2 - CUENTA PUENTE\t")
        .arg(QLatin1String(kFecha), obs)
        .arg(item)
        .arg(QLatin1String(indicador), QLatin1String(importe));
}

struct Puente {
    int registro;  // the record the data set stands on when the line is built
    int item;
    const char* indicador;
    const char* importe;
};
struct Archivo {
    const char* nombre;
    int desde, hasta;  // movements written (hasta < desde: none)
    Puente puente;     // registro 0: no bridge line
    const char* debito;  // totals line; nullptr: none
    const char* credito;
};

QByteArray esperado(const Archivo& a) {
    QString t = kTitulo + QStringLiteral("\r\n");
    for (int i = a.desde; i <= a.hasta; ++i) t += lineaMovimiento(i, i - a.desde + 1) + QStringLiteral("\r\n");
    if (a.puente.registro) t += lineaPuente(a.puente.registro, a.puente.item, a.puente.indicador, a.puente.importe) + QStringLiteral("\r\n");
    if (a.debito) t += QStringLiteral("\t\t\t\tD\t%1\tC\t%2\r\r\r\n").arg(QLatin1String(a.debito), QLatin1String(a.credito));
    return t.toLatin1();
}

::testing::AssertionResult mismosBytes(const QByteArray& got, const QByteArray& want) {
    if (got == want) return ::testing::AssertionSuccess();
    const QList<QByteArray> g = got.split('\n'), w = want.split('\n');
    qsizetype i = 0;
    while (i < g.size() && i < w.size() && g[i] == w[i]) ++i;
    return ::testing::AssertionFailure() << "first difference on line " << i + 1 << "\n  got:      "
                                         << (i < g.size() ? g[i].toStdString() : "<end>") << "\n  expected: "
                                         << (i < w.size() ? w[i].toStdString() : "<end>");
}

// 992 movements a file; the split happens only when another movement follows, so 992 and
// 1984 movements make no extra file and write no movement twice.
TEST_F(ComprobantesTest, MovementsAreSplitIntoFilesOf992WithBridgeAndTotals) {
    const struct Caso {
        int n;
        std::vector<Archivo> archivos;
    } casos[] = {
        {0, {{"01-Comprobantes", 1, 0, {}, "0", "0"}}},
        {1, {{"01-Comprobantes", 1, 1, {}, "1.5", "0"}}},
        {992, {{"01-Comprobantes", 1, 992, {}, "744", "496"}}},
        {993, {{"01-Comprobantes", 1, 992, {992, 993, "C", "248"}, nullptr, nullptr},
               {"02-Comprobantes", 993, 993, {993, 2, "C", "1.5"}, "745.5", "496"}}},
        {1984, {{"01-Comprobantes", 1, 992, {992, 993, "C", "248"}, nullptr, nullptr},
                {"02-Comprobantes", 993, 1984, {1984, 993, "C", "248"}, "1488", "992"}}},
        {2000, {{"01-Comprobantes", 1, 992, {992, 993, "C", "248"}, nullptr, nullptr},
                {"02-Comprobantes", 993, 1984, {1984, 993, "C", "248"}, nullptr, nullptr},
                {"03-Comprobantes", 1985, 2000, {2000, 17, "C", "4"}, "1500", "1000"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.n);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        movimientos(c.n);
        correr();
        QStringList nombres;
        for (const Archivo& a : c.archivos) {
            nombres << QLatin1String(a.nombre);
            EXPECT_TRUE(mismosBytes(archivo(a.nombre), esperado(a))) << a.nombre;
        }
        EXPECT_EQ(archivos(), nombres);
        EXPECT_EQ(listados(), nombres);
        EXPECT_EQ(dialogs->messages, QStringList{kOk});
        EXPECT_TRUE(errores().isEmpty()) << errores().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(module->CdsNmNcmov->Active());
        EXPECT_EQ(visto.finalizados, 1);
        visto.finalizados = 0;
        const nmplimo::CuentasComprobantes& cuentas = module->cuentasComprobantes();
        EXPECT_EQ(cuentas.agregados, c.n);
        EXPECT_EQ(cuentas.fallidos, 0);
        EXPECT_EQ(cuentas.archivos.size(), qsizetype(c.archivos.size()));
    }
}

// The bridge line balances the file: "D" when its credits reach its debits, "C" otherwise,
// for the difference.
TEST_F(ComprobantesTest, TheBridgeIndicatorAndAmountBalanceTheFile) {
    const struct Caso {
        const char* name;
        const char* valor;
        const char* indicador;
        const char* importe;
    } casos[] = {
        {"credit 500, debit 300", "CASE i WHEN 1 THEN 300 WHEN 2 THEN 500 ELSE 0 END", "D", "200"},
        {"equal totals", "CASE i WHEN 1 THEN 300 WHEN 2 THEN 300 ELSE 0 END", "D", "0"},
        {"debit 300.25, credit 100", "CASE i WHEN 1 THEN 300.25 WHEN 2 THEN 100 ELSE 0 END", "C", "200.25"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        movimientos(993, QLatin1String(c.valor));
        correr();
        const QList<QByteArray> lineas = archivo("01-Comprobantes").split('\n');
        ASSERT_EQ(lineas.size(), 995);  // title, 992 movements, bridge, and the empty rest
        EXPECT_EQ(QString::fromLatin1(lineas[993]), lineaPuente(992, 993, c.indicador, c.importe) + QLatin1Char('\r'));
    }
}

// Column rules of the movement line that differ from the interface record.
TEST_F(ComprobantesTest, MovementColumnsFollowTheLedgerRules) {
    struct Caso {
        const char* name;
        const char* subCue2;
        const char* codTrel;
        const char* ccoRela;
        const char* codCuen;
        const char* natTran;
        // expected columns 12, 13, 14, 22, 25, 27, 28, 29
        const char* c12; const char* c13; const char* c14; const char* c22; const char* c25; const char* c27;
        const char* c28; const char* c29;
    };
    const Caso casos[] = {
        {"K with a third party, WBS, long name", "K", " 900 ", "Z-100", "510515", "D",
         "K", "D", "900", "A", "510515 - HORAS EXTRAS Y RECAR", "", "Z-100", ""},
        {"K with a blank is not K; cost centre", "K ", "900", "1001", "510506", "C",
         "K", "C", "510506", "", "510506 - SUELDOS", "", "", "1001"},
        {"blank before Z: both columns", "S", "", " Z-7", "510506", "D",
         "S", "D", "510506", "", "510506 - SUELDOS", "Z2", "Z-7", "Z-7"},
        {"K with third party 0; no centre", "K", "0", "", "510506", "X",
         "K", "X", "510506", "A", "510506 - SUELDOS", "", "", ""},
    };
    sql(QStringLiteral("DELETE FROM NM_NCMOV WHERE FEC_PROC = '2020-11-15 00:00:00'"));
    int i = 0;
    for (const Caso& c : casos) {
        ++i;
        sql(QStringLiteral("INSERT INTO NM_NCMOV (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, "
                           "CAM_RELA, COD_CONC, COD_CUEN, SUB_CUE1, SUB_CUE2, SUB_CUE3, SUB_CUE4, SUB_CUE5, TIP_CONT, "
                           "VAL_TRAN, NAT_TRAN, OBS_ERVA, EST_MOVI, CCO_RELA, COD_TREL, VAL_BASE, CAS_CONT) VALUES "
                           "('ADMIN', '2020-11-15 00:00:00', 'A', 1, 1, '2020-11-15 00:00:00', 1, 'SUELDO', 1100, '%1', "
                           "'510506', '%2', '', '', '', 'A', 10, '%3', '', 'A', '%4', '%5', 0, %6)")
                .arg(QLatin1String(c.codCuen), QLatin1String(c.subCue2), QLatin1String(c.natTran), QLatin1String(c.ccoRela),
                     QLatin1String(c.codTrel))
                .arg(i));
    }
    correr();
    const QList<QByteArray> lineas = archivo("01-Comprobantes").split('\n');
    ASSERT_EQ(lineas.size(), qsizetype(std::size(casos)) + 3);
    i = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        const QStringList col = QString::fromLatin1(lineas[++i]).chopped(1).split(QLatin1Char('\t'));
        ASSERT_EQ(col.size(), 35);  // 34 values, each followed by a tab
        EXPECT_EQ(col[1], QStringLiteral("AC"));
        EXPECT_EQ(col[4], QStringLiteral("CO$"));
        EXPECT_EQ(col[7], QStringLiteral("PARAFISCALES NOVIEMBRE 2020"));
        EXPECT_EQ(col[9], QString::number(i));
        EXPECT_EQ(col[16], QStringLiteral("10"));
        EXPECT_EQ(col[18], QStringLiteral("CBA"));
        const std::pair<int, const char*> reglas[] = {{12, c.c12}, {13, c.c13}, {14, c.c14}, {22, c.c22},
                                                      {25, c.c25}, {27, c.c27}, {28, c.c28}, {29, c.c29}};
        for (const auto& [n, v] : reglas) EXPECT_EQ(col[n - 1], QLatin1String(v)) << "column " << n;
        EXPECT_EQ(col[32], QString());
        EXPECT_EQ(col[33], QString());
    }
    // Any nature other than "D" is a credit.
    EXPECT_EQ(QString::fromLatin1(lineas[i + 1]), QStringLiteral("\t\t\t\tD\t20\tC\t20\r\r\r"));
}

// The ledger run counts the movements it walks too: a walk moved under it (a movement
// walked twice, the rest skipped) ends with errors and its manifest is not complete.
TEST_F(ComprobantesTest, AWalkThatDoesNotMatchItsReadEndsWithErrors) {
    struct Caso {
        const char* nombre;
        std::function<void(data::TDataSet&)> mover;
        const char* entrada;
    };
    const Caso casos[] = {
        {"back to the first", [](data::TDataSet& ds) { ds.First(); },
         "El recorrido no corresponde a la lectura: se recorrieron 12 movimientos de 10 leídos"},
        {"on to the last", [](data::TDataSet& ds) { ds.Last(); },
         "El recorrido no corresponde a la lectura: se recorrieron 2 movimientos de 10 leídos"},
    };
    movimientos(10);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        bool movido = false;
        alTerminar = [&](int terminados) {
            if (terminados == 2 && !movido) {
                movido = true;
                c.mover(*module->CdsNmNcmov);
            }
        };
        correr();
        alTerminar = nullptr;
        EXPECT_EQ(dialogs->messages, QStringList{kConErrores});
        EXPECT_TRUE(errores().contains(QString::fromUtf8(c.entrada))) << errores().join(QLatin1Char('|')).toStdString();
        const auto m = nlohmann::json::parse(qvtest::readFile(out + QStringLiteral("/Comprobantes.manifest.json")).toStdString());
        EXPECT_FALSE(m["completo"].get<bool>());
    }
}

// The operator's stop right after a full file: that file stays as written, and the next one
// holds what the run had, its bridge line and the totals as they stand.
TEST_F(ComprobantesTest, AStopBetweenFilesWritesTheTotalsAsTheyStand) {
    movimientos(1500);
    detenerTras = 992;
    correr();
    EXPECT_TRUE(mismosBytes(archivo("01-Comprobantes"),
                            esperado({"01-Comprobantes", 1, 992, {992, 993, "C", "248"}, nullptr, nullptr})));
    EXPECT_TRUE(mismosBytes(archivo("02-Comprobantes"), esperado({"02-Comprobantes", 1, 0, {993, 1, "D", "0"}, "744", "496"})));
    EXPECT_EQ(archivos(), (QStringList{QStringLiteral("01-Comprobantes"), QStringLiteral("02-Comprobantes")}));
    EXPECT_EQ(dialogs->messages, QStringList{kConErrores});
    EXPECT_EQ(errores(), QStringList{QStringLiteral("Proceso detenido por el usuario: se escribieron 992 de 1500 movimientos")});
    EXPECT_FALSE(module->CdsNmNcmov->Active());
}

TEST_F(ComprobantesTest, FileNamesHaveTwoDigitsUpTo99AndNeverRepeat) {
    const std::pair<int, const char*> casos[] = {
        {1, "01-Comprobantes"}, {12, "12-Comprobantes"}, {99, "99-Comprobantes"},
        {100, "100-Comprobantes"}, {123, "123-Comprobantes"}};
    for (const auto& [n, nombre] : casos) EXPECT_EQ(nmplimo::NombreComprobante(n), QLatin1String(nombre)) << n;
}

// 99 full files and one movement more: the 100th file is '100-Comprobantes' (two digits
// would make it '00', and the 101st would replace '01'), and the first file is whole.
TEST_F(ComprobantesTest, TheHundredthFileTakesThePlainNumber) {
    data::SClientDataSet memoria;
    camposDeTexto(memoria, 20);
    const int n = 99 * 992 + 1;
    for (int i = 1; i <= n; ++i) {
        memoria.Append();
        memoria.FieldByName(QStringLiteral("NAT_TRAN"))->AsString(QStringLiteral("D"));
        memoria.FieldByName(QStringLiteral("VAL_TRAN"))->AsString(QString::number(i));
        memoria.Post();
    }
    procesarEn(memoria);

    EXPECT_EQ(dialogs->messages, QStringList{kOk});
    const QStringList nombres = archivos();
    EXPECT_EQ(nombres.size(), 100);
    EXPECT_TRUE(nombres.contains(QStringLiteral("100-Comprobantes")));
    const QList<QByteArray> primero = archivo("01-Comprobantes").split('\n');
    ASSERT_EQ(primero.size(), 995);
    EXPECT_TRUE(primero[1].contains("\t1\tO\t\tD\t\t\t\t1\t")) << primero[1].toStdString();
    const QList<QByteArray> ultimo = archivo("100-Comprobantes").split('\n');
    ASSERT_EQ(ultimo.size(), 5);  // title, the last movement, its bridge line, the totals
    EXPECT_TRUE(ultimo[1].contains(QByteArray("\t") + QByteArray::number(n) + "\t")) << ultimo[1].toStdString();
    EXPECT_TRUE(ultimo[2].contains(QByteArray("\t2\tO\tS\tC\t2815\t\t\t") + QByteArray::number(n) + "\t"))
        << ultimo[2].toStdString();
}

// --- failures -------------------------------------------------------------------------------

TEST_F(ComprobantesTest, AClosedDataSetIsOneErrorAndWritesNothing) {
    gDtFechaProceso = rt::EncodeDate(2020, 11, 15);
    gStRutaDestino = out;
    lib->InicLog();
    lib->GrabarLogQ2Cli(QStringLiteral("de una corrida anterior"));
    module->procesar();
    const QStringList e = errores();
    ASSERT_EQ(e.size(), 1);
    EXPECT_TRUE(e[0].contains(QStringLiteral("closed dataset"))) << e[0].toStdString();
    EXPECT_EQ(dialogs->messages, QStringList{kConErrores});
    EXPECT_TRUE(form->errores);
    EXPECT_TRUE(archivos().isEmpty());
}

// The folder is named as the operator typed it, with its final delimiter or without, never
// doubled, and the reason in the operator's words.
TEST_F(ComprobantesTest, AMissingFolderIsReportedAndLeavesNothing) {
    movimientos(3);
    const QString carpeta = out;
    for (const QString& escrita : {carpeta + QStringLiteral("/no-existe"), carpeta + QStringLiteral("/no-existe/")}) {
        SCOPED_TRACE(escrita.toStdString());
        out = escrita;
        correr();
        const QStringList e = errores();
        ASSERT_EQ(e.size(), 1);
        EXPECT_EQ(e[0], QStringLiteral("No se puede crear el archivo \"") + carpeta +
                            QStringLiteral("/no-existe/01-Comprobantes\": la carpeta no existe"));
        EXPECT_EQ(dialogs->messages, QStringList{kConErrores});
        EXPECT_TRUE(QDir(carpeta).isEmpty());
        EXPECT_FALSE(module->CdsNmNcmov->Active());
    }
    out = carpeta;
}

// The third file cannot be written (a folder holds its name): the two before it are whole,
// the walk stops there, and nothing else is written or left behind.
TEST_F(ComprobantesTest, AFailureOnTheThirdFileKeepsTheCompletedOnes) {
    movimientos(3000);
    QDir().mkpath(out + QStringLiteral("/03-Comprobantes"));
    correr();
    EXPECT_TRUE(mismosBytes(archivo("02-Comprobantes"),
                            esperado({"02-Comprobantes", 993, 1984, {1984, 993, "C", "248"}, nullptr, nullptr})));
    EXPECT_EQ(archivos(), (QStringList{QStringLiteral("01-Comprobantes"), QStringLiteral("02-Comprobantes"),
                                       QStringLiteral("03-Comprobantes")}));
    EXPECT_TRUE(QDir(out + QStringLiteral("/03-Comprobantes")).isEmpty());
    const QStringList e = errores();
    ASSERT_EQ(e.size(), 1) << e.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(e[0].contains(QStringLiteral("es una carpeta"))) << e[0].toStdString();
    EXPECT_EQ(dialogs->messages, QStringList{kConErrores});
    EXPECT_EQ(module->cuentasComprobantes().agregados, 2976);
    EXPECT_EQ(module->cuentasComprobantes().archivos.size(), 2);
    EXPECT_FALSE(module->CdsNmNcmov->Active());
}

// A movement whose amount is not a number is left out of the lines and of the totals, and
// the walk goes on.
TEST_F(ComprobantesTest, AMovementThatCannotBeReadIsCountedAndLeftOut) {
    data::SClientDataSet memoria;
    camposDeTexto(memoria, 30);
    const char* const valores[] = {"1.5", "doce", "1.5", "1"};
    int i = 0;
    for (const char* v : valores) {
        ++i;
        memoria.Append();
        const std::pair<const char*, QString> campos[] = {
            {"TIP_CONT", QStringLiteral("N")}, {"SUB_CUE1", QStringLiteral("510506")}, {"SUB_CUE2", QStringLiteral("S")},
            {"NAT_TRAN", i % 2 ? QStringLiteral("D") : QStringLiteral("C")}, {"VAL_TRAN", QLatin1String(v)},
            {"COD_CUEN", QStringLiteral("510506")}, {"DtfNomCuen", QStringLiteral("SUELDOS")},
            {"CCO_RELA", QStringLiteral("1001")}, {"OBS_ERVA", QStringLiteral("MOV %1").arg(i)}};
        for (const auto& [campo, valor] : campos) memoria.FieldByName(QLatin1String(campo))->AsString(valor);
        memoria.Post();
    }
    procesarEn(memoria);

    const QList<QByteArray> lineas = archivo("01-Comprobantes").split('\n');
    ASSERT_EQ(lineas.size(), 6) << archivo("01-Comprobantes").toStdString();
    EXPECT_EQ(QString::fromLatin1(lineas[2]), lineaMovimiento(3, 2) + QLatin1Char('\r'));
    EXPECT_EQ(QString::fromLatin1(lineas[4]), QStringLiteral("\t\t\t\tD\t3\tC\t1\r\r\r"));
    EXPECT_EQ(errores().size(), 1);
    EXPECT_EQ(module->cuentasComprobantes().agregados, 3);
    EXPECT_EQ(module->cuentasComprobantes().fallidos, 1);
    EXPECT_EQ(dialogs->messages, QStringList{kConErrores});
    EXPECT_TRUE(form->errores);
    EXPECT_FALSE(memoria.Active());
}

// More than one file without a bridge account would post lines with no account.
TEST_F(ComprobantesTest, SeveralFilesNeedABridgeAccount) {
    movimientos(993);
    gStCuentaPuente = QStringLiteral("  ");
    correr();
    EXPECT_EQ(errores(), QStringList{QStringLiteral("Por favor asigne la cuenta contable puente")});
    EXPECT_TRUE(archivos().isEmpty());
    EXPECT_EQ(dialogs->messages, QStringList{kConErrores});
    EXPECT_FALSE(module->CdsNmNcmov->Active());
}

// Amounts in cents whose every file balances in decimal but not in binary floating point:
// in each group of four, two debits a and b, then credits a + b - c and c.
const QString kCentavos =
    QStringLiteral("(CASE (i - 1) %% 4 WHEN 0 THEN %1 WHEN 1 THEN %2 WHEN 2 THEN %1 + %2 - %3 ELSE %3 END) / 100.0")
        .replace(QLatin1String("%%"), QLatin1String("%"))
        .arg(QStringLiteral("((((i - 1) / 4) * 7919) % 100000 + 7)"), QStringLiteral("((((i - 1) / 4) * 104729) % 1000000 + 13)"),
             QStringLiteral("((((i - 1) / 4) * 31) % 7 + 1)"));
const QString kNaturalezaCentavos = QStringLiteral("CASE WHEN (i - 1) % 4 < 2 THEN 'D' ELSE 'C' END");

// An amount as a line writes it ("1234.5", "7") in cents.
int64_t centavos(const QString& importe) {
    const QStringList partes = importe.split(QLatin1Char('.'));
    const QString fraccion = (partes.value(1) + QStringLiteral("00")).left(2);
    return partes[0].toLongLong() * 100 + fraccion.toLongLong();
}

QString textoCentavos(int64_t c) {
    QString t = QString::number(c / 100);
    if (const int r = int(c % 100)) t += r % 10 ? QString::asprintf(".%02d", r) : QString::asprintf(".%d", r / 10);
    return t;
}

// Every bridge line is the exact difference of its file's amounts as written, every totals
// line the exact sums of the run, where sums in floating point drift: a balanced file's
// bridge line reads 0 with "D", and both totals equal what the summary counts.
TEST_F(ComprobantesTest, BridgeAndTotalsLinesAreExactSumsOfTheWrittenAmounts) {
    for (const int n : {5000, 98000}) {
        SCOPED_TRACE(n);
        movimientos(n, kCentavos, kNaturalezaCentavos);
        correr();
        ASSERT_TRUE(errores().isEmpty()) << errores().join(QLatin1Char('|')).toStdString();
        const QStringList nombres = archivos();
        ASSERT_EQ(nombres.size(), (n + nmplimo::kMovimientosPorComprobante - 1) / nmplimo::kMovimientosPorComprobante);

        int64_t debitos = 0, creditos = 0;
        double debitosFlotantes = 0, creditosFlotantes = 0;
        for (const QString& nombre : nombres) {
            SCOPED_TRACE(nombre.toStdString());
            const QStringList lineas = QString::fromLatin1(archivo(nombre.toLatin1().constData())).split(QStringLiteral("\r\n"));
            int64_t debitoArchivo = 0, creditoArchivo = 0;
            int puentes = 0;
            for (const QString& l : lineas.mid(1)) {
                const QStringList v = l.split(QLatin1Char('\t'));
                if (v.size() == 35) {  // a movement line: 34 values, each followed by a tab
                    const int64_t c = centavos(v[16]);
                    (v[12] == QLatin1String("D") ? debitoArchivo : creditoArchivo) += c;
                    (v[12] == QLatin1String("D") ? debitosFlotantes : creditosFlotantes) += v[16].toDouble();
                } else if (v.size() == 26) {  // the bridge line
                    ++puentes;
                    EXPECT_EQ(v[12], QStringLiteral("D"));
                    EXPECT_EQ(v[16], QStringLiteral("0"));
                }
            }
            EXPECT_EQ(debitoArchivo, creditoArchivo);
            EXPECT_EQ(puentes, 1);
            debitos += debitoArchivo;
            creditos += creditoArchivo;
            if (nombre == nombres.last()) {
                EXPECT_EQ(lineas[lineas.size() - 2], QStringLiteral("\t\t\t\tD\t%1\tC\t%2\r\r")
                                                         .arg(textoCentavos(debitos), textoCentavos(creditos)));
            }
        }
        // The fixture is one where floating point drifts.
        EXPECT_NE(debitosFlotantes, creditosFlotantes);
        const nmplimo::CuentasComprobantes& cuentas = module->cuentasComprobantes();
        EXPECT_EQ(cuentas.agregados, n);
        EXPECT_EQ(cuentas.totalDebito.format(QLatin1Char('.'), QChar(), 0), textoCentavos(debitos));
        EXPECT_EQ(cuentas.totalCredito.format(QLatin1Char('.'), QChar(), 0), textoCentavos(creditos));
        for (const QString& nombre : nombres) QFile::remove(out + QLatin1Char('/') + nombre);
    }
}

// A bridge account or an OBS_ERVA that would add a column, forge a line or carry a control
// character into the bridge line is refused: the account before any file, OBS_ERVA when its
// bridge line is built, which then is never written.
TEST_F(ComprobantesTest, HostileBridgeValuesAreRefused) {
    const QString kCuenta = QStringLiteral("La cuenta contable puente contiene un tabulador, un salto de línea o un carácter de control");
    const char* const hostiles[] = {"28\t15", "2815\r\n15.11.2020\tAC\tFORGED", "2815\n", "28\x01" "15", "28\x7f" "15",
                                    "2815\xc2\x85"};
    for (const char* hostil : hostiles) {
        const QString valor = QString::fromUtf8(hostil);
        SCOPED_TRACE(valor.toStdString());
        movimientos(3);
        gStCuentaPuente = valor;
        correr();
        EXPECT_EQ(errores(), QStringList{kCuenta});
        EXPECT_TRUE(archivos().isEmpty());
        EXPECT_EQ(dialogs->messages, QStringList{kConErrores});
        EXPECT_FALSE(module->CdsNmNcmov->Active());

        gStCuentaPuente = QStringLiteral("2815");
        movimientos(993);
        sql(QStringLiteral("UPDATE NM_NCMOV SET OBS_ERVA = '%1' WHERE FEC_PROC = '2020-11-15 00:00:00'").arg(valor));
        correr();
        EXPECT_EQ(errores(), QStringList{QStringLiteral("Movimiento 992: el campo Ref.Doc (OBS_ERVA) de la línea puente "
                                                        "contiene un tabulador, un salto de línea o un carácter de control")});
        EXPECT_EQ(dialogs->messages, QStringList{kConErrores});
        // The walk stops there: the file holds what it had, with no bridge line.
        EXPECT_FALSE(archivo("01-Comprobantes").contains("CUENTA PUENTE"));
        EXPECT_FALSE(archivos().contains(QStringLiteral("02-Comprobantes")));
        for (const QString& nombre : archivos()) QFile::remove(out + QLatin1Char('/') + nombre);
    }
}

} // namespace
