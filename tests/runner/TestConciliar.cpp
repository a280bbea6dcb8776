// quorvat-run --conciliar as the accountant runs it: a manifest and the trial balance the
// books exported, compared by a child process whose lines and status are checked.

#include "testmain/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Three accounts: a credit balance, a debit balance with cents, and a name the CSV must
// quote (a comma) and decode (an accent).
const QByteArray kManifest = R"({"programa": "QNmPlimo", "empresa": 1, "usuario": "OPERADOR",
 "fechaProceso": "2020-10-31", "tipo": "Generar Archivo Plano",
 "inicio": "2020-11-01T08:15:02.114-05:00", "fin": "2020-11-01T08:15:02.160-05:00",
 "cuentas": [
  {"cuenta": "237005", "movimientos": 80, "debitos": "0.00", "creditos": "8929160.00"},
  {"cuenta": "510506", "movimientos": 80, "debitos": "223229015.50", "creditos": "0.00"},
  {"cuenta": "Nómina, por pagar", "movimientos": 2, "debitos": "100.00", "creditos": "214299855.50"}
 ],
 "completo": true, "archivos": []})";

// The lines come in the manifest's order, not the trial balance's. Cases compare the whole output
// with this text, so a change of wording or order shows up in each case that expects agreement.
const char* const kAgree = "correcto: 237005\ncorrecto: 510506\ncorrecto: Nómina, por pagar\n";

// A status of -1 means the child did not start, ran out of time or crashed. The program's own
// statuses in these tests are 0, 1 and 3, so such a run cannot pass for a result.
struct Result {
    int status = -1;
    QString out, err;
};

// Each case has its own temporary folder with the manifest and two settings folders, punto and
// coma. A case picks one of them by name, which changes how amounts in the trial balance are read.
class Conciliar : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        manifest = dir.filePath(QStringLiteral("ArchivoPlano.txt.manifest.json"));
        // An account's exported balance is its debits less its credits. 237005 gives 0.00 -
        // 8929160.00 = -8929160.00, and the payroll account gives 100.00 - 214299855.50 =
        // -214299755.50.
        qvtest::writeFile(manifest, kManifest);
        // The demo's regional settings, and a firm that writes a decimal comma.
        for (const auto& [name, textos] : {std::pair{"punto", "SeparadorDecimal=.\nSeparadorMiles=,\n"},
                                           std::pair{"coma", "SeparadorDecimal=,\nSeparadorMiles=.\n"}}) {
            QDir(dir.path()).mkpath(QStringLiteral("%1/Version").arg(QLatin1String(name)));
            qvtest::writeFile(dir.filePath(QStringLiteral("%1/Version/Textos.ini").arg(QLatin1String(name))),
                              QByteArray("[Regional]\nFormatoFechaCorta=dd/mm/yyyy\n") + textos);
        }
    }

    // Starts the real program with the environment of the test plus QUORVAT_DIR, which points it
    // at the chosen regional settings. Output and errors are kept apart because scripts read the
    // first and people the second.
    Result run(const QStringList& args, const char* regional = "punto", const QByteArray& input = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVAT_DIR"), dir.filePath(QLatin1String(regional)));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QV_RUNNER), args);
        Result r;
        if (!p.waitForStarted(30000)) return r;
        p.write(input);
        // Closing the channel gives the child its end of input; without it a run reading the trial
        // balance from a pipe would wait for more until the time limit.
        p.closeWriteChannel();
        if (!p.waitForFinished(60000)) {
            p.kill();
            // Waits for the killed child to end, so that the QProcess is not destroyed while it is
            // still running.
            p.waitForFinished();
            return r;
        }
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        // The exit code means something only after a normal exit, so a crash is reported as -1.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return r;
    }

    // Writes the trial balance and compares it with the fixture's manifest. Extra options go after
    // the two file names, and the file keeps one name, which the error cases look for in their
    // messages.
    Result reconcile(const QByteArray& csv, const QStringList& extra = {}, const char* regional = "punto") {
        const QString saldos = dir.filePath(QStringLiteral("saldos.csv"));
        qvtest::writeFile(saldos, csv);
        return run(QStringList{QStringLiteral("--conciliar"), manifest, saldos} + extra, regional);
    }

    QTemporaryDir dir;
    QString manifest;
};

// Status 0 means every account agrees, and 1 means at least one differs, is missing or is extra.
// Accounts of the manifest are listed first, in its order, and extra ones follow. The difference
// shown is the exported balance less the books': 223229015.50 - 223229015.49 = 0.01, and for a
// credit booked as a debit -8929160.00 - 8929160.00 = -17858320.00.
TEST_F(Conciliar, ComparesEachAccountWithTheBooks) {
    struct Case {
        const char* what;
        QByteArray csv;
        QStringList extra;
        const char* regional;
        int status;
        const char* out;
    };
    // Several sums are worth following. Two lines of 237005 add up: -8929000 - 160 = -8929160.
    // Separate debit and credit columns are netted: 223229115.50 - 100 = 223229015.50. With the
    // prefix gastos: only that text is stripped, so pasivo:237005 stays whole and counts as extra
    // while 237005 counts as missing. Column numbers start at 1, so 1,3 takes the account and the
    // movement and passes over the name.
    const Case cases[] = {
        {"agrees", "cuenta,saldo\n237005,-8929160\n510506,223229015.5\n\"Nómina, por pagar\",-214299755.50\n", {}, "punto", 0, kAgree},
        {"total lines, blank lines and accounts at 0 are not extra",
         "cuenta,saldo\r\n237005,-8929160.00\r\n\r\n510506,223229015.50\r\n\"Nómina, por pagar\",-214299755.50\r\n"
         "999999,0.00\r\nTotal:,5\r\n,7\r\ntotal,0\r\n",
         {}, "punto", 0, kAgree},
        {"an amount changed by a cent",
         "cuenta,saldo\n237005,-8929160.00\n510506,223229015.49\n\"Nómina, por pagar\",-214299755.50\n", {}, "punto", 1,
         "correcto: 237005\ndifiere: 510506 (exportado 223229015.50, contabilidad 223229015.49; diferencia 0.01)\n"
         "correcto: Nómina, por pagar\n"},
        {"a credit booked as a debit",
         "cuenta,saldo\n237005,8929160.00\n510506,223229015.50\n\"Nómina, por pagar\",-214299755.50\n", {}, "punto", 1,
         "difiere: 237005 (exportado -8929160.00, contabilidad 8929160.00; diferencia -17858320.00)\n"
         "correcto: 510506\ncorrecto: Nómina, por pagar\n"},
        {"an account missing", "cuenta,saldo\n510506,223229015.50\n\"Nómina, por pagar\",-214299755.50\n", {}, "punto", 1,
         "falta: 237005\ncorrecto: 510506\ncorrecto: Nómina, por pagar\n"},
        {"an account over, after the manifest's",
         "cuenta,saldo\n110505,\"1,500.00\"\n237005,-8929160.00\n510506,223229015.50\n\"Nómina, por pagar\",-214299755.50\n", {},
         "punto", 1, "correcto: 237005\ncorrecto: 510506\ncorrecto: Nómina, por pagar\nsobra: 110505 (saldo 1500.00)\n"},
        {"an account on two lines takes their sum",
         "cuenta,saldo\n237005,-8929000\n510506,223229015.50\n237005,-160\n\"Nómina, por pagar\",-214299755.50\n", {}, "punto", 0,
         kAgree},
        {"semicolons and a decimal comma",
         "Cuenta;Saldo\n237005;-8.929.160,00\n510506;$223.229.015,50\nNómina, por pagar;-214299755,5\n", {}, "coma", 0, kAgree},
        {"a point still reads as decimal under a decimal comma", "cuenta;saldo\n237005;-8929160.00\n510506;223229015.50\n"
         "Nómina, por pagar;-214.299.755,50\n", {}, "coma", 0, kAgree},
        {"tabs", "Account\tBalance\n237005\t-8929160.00\n510506\t223 229 015.50\nNómina, por pagar\t-214,299,755.50\n", {}, "punto", 0,
         kAgree},
        {"currency codes and symbols, parentheses",
         "account,balance\n237005,\"COP -8,929,160.00\"\n510506,\"$223,229,015.50\"\n\"Nómina, por pagar\",(214299755.50 USD)\n", {},
         "punto", 0, kAgree},
        {"debit and credit columns are netted, a blank cell is 0",
         "\xEF\xBB\xBF" "Cuenta,Débitos,Créditos\n237005,,\"8,929,160.00\"\n510506,223229115.50,100\n\"Nómina, por pagar\",100,214299855.50\n",
         {}, "punto", 0, kAgree},
        {"debit and credit columns that differ",
         "cuenta,debe,haber\n237005,0,8929160.00\n510506,223229015.50,0.50\n\"Nómina, por pagar\",100,214299855.50\n", {}, "punto", 1,
         "correcto: 237005\ndifiere: 510506 (exportado 223229015.50, contabilidad 223229015.00; diferencia 0.50)\n"
         "correcto: Nómina, por pagar\n"},
        {"the books' prefix stripped",
         "account,balance\npasivo:237005,-8929160\ngastos:510506,223229015.50\n\"Nómina, por pagar\",-214299755.50\n",
         {"--prefijo", "gastos:"}, "punto", 1,
         "falta: 237005\ncorrecto: 510506\ncorrecto: Nómina, por pagar\nsobra: pasivo:237005 (saldo -8929160.00)\n"},
        {"columns by number", "Código,Nombre,Movimiento\n237005,Aportes,-8929160\n510506,Sueldos,223229015.50\n"
         "\"Nómina, por pagar\",Nómina,-214299755.50\n", {"--columnas", "1,3"}, "punto", 0, kAgree},
        {"columns by name, case and accents ignored", "Código;Cargos;Abonos\n237005;0;8929160\n510506;223229015,50;0\n"
         "Nómina, por pagar;100;214299855,50\n", {"--columnas", "CODIGO,cargos,abonos"}, "coma", 0, kAgree},
        {"the regional code page", "cuenta,saldo\n237005,-8929160\n510506,223229015.50\n\"N\xF3mina, por pagar\",-214299755.50\n", {},
         "punto", 0, kAgree},
        {"quoted fields with quotes and line breaks", "\"cuenta\",\"saldo\"\n\"237005\",\"-8929160\"\n\"510\"\"506\",\"1\"\n"
         "\"Nómina,\npor pagar\",2\n", {}, "punto", 1,
         "correcto: 237005\nfalta: 510506\nfalta: Nómina, por pagar\nsobra: 510\"506 (saldo 1.00)\n"
         "sobra: Nómina,\\npor pagar (saldo 2.00)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = reconcile(c.csv, c.extra, c.regional);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        // The match is exact, so it also fixes the form of the output: names read in the regional
        // code page are printed as UTF-8, and a line break inside a name is printed as a backslash
        // and an n, which keeps one account to one line.
        EXPECT_EQ(r.out, QString::fromUtf8(c.out));
        // Differences are results, not errors, so nothing goes to standard error even when the
        // status is 1.
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
}

// A file that does not read stops the comparison with status 3 and the reason, and prints
// no line a script could take for a result.
TEST_F(Conciliar, WhatDoesNotReadIsStatus3WithTheReason) {
    struct Case {
        const char* what;
        QByteArray csv;
        QStringList extra;
        const char* regional;
        const char* err;
    };
    const Case cases[] = {
        {"an amount that is no number, counted past a quoted line break",
         "cuenta,saldo\n\"Nómina,\npor pagar\",5\n510506,abc\n", {}, "punto",
         "la línea 4: el importe \"abc\" de la columna \"saldo\" no es un número"},
        {"a decimal comma under a decimal point is not taken for grouping", "cuenta,saldo\n237005,\"-8929160,5\"\n", {}, "punto",
         "la línea 2: el importe \"-8929160,5\" de la columna \"saldo\" no es un número"},
        {"a quote left open", "cuenta,saldo\n237005,1\n\"510506,2\n", {}, "punto", "la línea 3: una comilla abre un campo que no se cierra"},
        {"text after a closing quote", "cuenta,saldo\n\"237005\"x,1\n", {}, "punto", "la línea 2: hay texto después de la comilla"},
        {"a short line", "cuenta,debitos,creditos\n237005,1\n", {}, "punto", "la línea 2: tiene 2 campos y se esperaban al menos 3"},
        {"no account column", "code,amount\n237005,1\n", {}, "punto", "no tiene la columna de la cuenta"},
        {"no amount column", "cuenta,nombre\n237005,x\n", {}, "punto", "no tiene la columna del saldo"},
        {"a header of one column", "cuenta saldo\n237005 1\n", {}, "punto", "la primera línea no es un encabezado"},
        {"a column --columnas names that is not there", "cuenta,saldo\n237005,1\n", {"--columnas", "cuenta,importe"}, "punto",
         "el encabezado no tiene la columna \"importe\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = reconcile(c.csv, c.extra, c.regional);
        // Status 3 keeps a file that does not read apart from books that differ, which give 1.
        EXPECT_EQ(r.status, 3);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // The message must open with the program's name and the full path of the file; the reason
        // is checked separately below.
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("quorvat-run: El archivo de saldos \"%1\" no se puede leer: ")
                                         .arg(dir.filePath(QStringLiteral("saldos.csv")))))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
    }
}

TEST_F(Conciliar, FilesThatCannotBeReadAreStatus3) {
    // Sparse: past the bound without writing 64 MB.
    const QString big = dir.filePath(QStringLiteral("grande.csv"));
    {
        // The file object closes at the end of this block, before the child opens the same file.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("cuenta,saldo\n");
        // The size is 64 * 1048576 + 1 = 67108865 bytes, one more than the limit, so the case
        // tests the bound itself.
        ASSERT_TRUE(f.resize((qint64(64) << 20) + 1));
    }
    const QString old = dir.filePath(QStringLiteral("antiguo.manifest.json"));
    // This manifest is valid JSON with totals for the whole run but no cuentas list. It must be
    // refused for lacking balances by account, not taken as an export with no accounts, which
    // would make every line of the books extra.
    qvtest::writeFile(old, R"({"programa": "QNmPlimo", "empresa": 1, "usuario": "OPERADOR",
        "fechaProceso": "2020-10-31", "tipo": "Generar Archivo Plano", "inicio": "", "fin": "", "resumen": {"escritos": 1, "omitidos": 0, "conErrores": 0,
        "debitos": "1.00", "creditos": "1.00", "diferencia": "0.00"}, "archivos": []})");
    const QString saldos = dir.filePath(QStringLiteral("saldos.csv"));
    qvtest::writeFile(saldos, "cuenta,saldo\n237005,1\n");
    // Each case has one bad file and one that is good, so the message shows which of the two was
    // at fault. The trial balance is tried as too large, missing and a folder; the manifest as
    // missing and without accounts.
    const struct {
        QString manifest, csv, err;
    } cases[] = {
        {manifest, big, QStringLiteral("El archivo de saldos \"%1\" no se puede leer: tiene más de 64 MB").arg(big)},
        {manifest, dir.filePath(QStringLiteral("no.csv")),
         QStringLiteral("El archivo de saldos \"%1\" no se puede leer: no existe").arg(dir.filePath(QStringLiteral("no.csv")))},
        {manifest, dir.path(), QStringLiteral("El archivo de saldos \"%1\" no se puede leer: es una carpeta").arg(dir.path())},
        {dir.filePath(QStringLiteral("no.json")), saldos,
         QStringLiteral("El manifiesto \"%1\" no se puede leer: no existe").arg(dir.filePath(QStringLiteral("no.json")))},
        {old, saldos, QStringLiteral("El manifiesto \"%1\" no trae el balance por cuenta").arg(old)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err.toStdString());
        // Calls the program directly because the path of the trial balance is what varies here,
        // while reconcile would write a readable file of its own.
        const Result r = run({QStringLiteral("--conciliar"), c.manifest, c.csv});
        EXPECT_EQ(r.status, 3);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("quorvat-run: ") + c.err)) << r.err.toStdString();
    }
}

// A pipe serves as the trial balance ("-"), so the books' export needs no file of its own;
// lines that cannot be written fail the comparison even when every account agrees.
TEST_F(Conciliar, ReadsStandardInputAndFailsWhenItsLinesCannotBeWritten) {
    const QByteArray csv = "cuenta,saldo\n237005,-8929160\n510506,223229015.5\n\"Nómina, por pagar\",-214299755.50\n";
    // The dash takes the place of the file name, and the text goes in through the child's standard
    // input.
    const Result piped = run({QStringLiteral("--conciliar"), manifest, QStringLiteral("-")}, "punto", csv);
    EXPECT_EQ(piped.status, 0) << piped.err.toStdString();
    EXPECT_EQ(piped.out, QString::fromUtf8(kAgree));

    const QString saldos = dir.filePath(QStringLiteral("saldos.csv"));
    qvtest::writeFile(saldos, csv);
    // A shell is needed to redirect the output, so this run does not go through the fixture's
    // helper and sets the environment itself.
    QProcess sh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVAT_DIR"), dir.filePath(QStringLiteral("punto")));
    sh.setProcessEnvironment(env);
    // The shell takes the runner as $0 and the two files as $1 and $2, so paths with blanks need
    // no quoting of their own. With exec the runner replaces the shell, and the status read below
    // is its own. On Linux each write to /dev/full fails as if the disk were full.
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --conciliar \"$1\" \"$2\" > /dev/full"),
                                    QStringLiteral(QV_RUNNER), manifest, saldos});
    ASSERT_TRUE(sh.waitForFinished(60000));
    // The books here agree, so the 1 can come only from the failed output. A script that saw 0
    // would take an empty result for a good one.
    EXPECT_EQ(sh.exitCode(), 1);
    EXPECT_TRUE(sh.readAllStandardError().contains("standard output could not be written"));
}

// --conciliacion writes the same comparison as a printed report: the export it is of, each
// account's balances and verdict; a file that cannot be written makes the status 1, and the
// lines are printed all the same.
TEST_F(Conciliar, ThePrintedReconciliationNamesTheExportAndEachAccount) {
    const QString pdf = dir.filePath(QStringLiteral("conciliacion.pdf"));
    // These books give one account of each verdict: 237005 agrees, 510506 differs by 223229015.50
    // - 223229000 = 15.50, the payroll account is missing and 110505 is extra. That makes four
    // accounts, one of them agreeing.
    const QByteArray csv = "cuenta,saldo\n237005,-8929160\n510506,223229000\n110505,1500\n";
    Result r = reconcile(csv, {QStringLiteral("--conciliacion"), pdf});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(texto.waitForFinished(60000));
    // Collapsing runs of blanks turns each table row into words one space apart, so the expected
    // rows do not depend on column widths.
    const QString impreso = QString::fromUtf8(texto.readAllStandardOutput()).simplified();
    // An extra account has no exported balance, so its difference is 0 - 1500.00 = -1,500.00, with
    // the sign the other rows use.
    for (const char* visto : {"Conciliación con la Contabilidad", "Empresa 1 · Fecha de proceso: 31/10/2020 - Generar Archivo Plano",
                              "237005 -8,929,160.00 -8,929,160.00 0.00 correcto",
                              "510506 223,229,015.50 223,229,000.00 15.50 difiere", "falta", "110505 1,500.00 -1,500.00 sobra",
                              "1 cuenta concuerda de 4"})
        EXPECT_TRUE(impreso.contains(QString::fromUtf8(visto))) << visto << "\n" << impreso.toStdString();

    // These books already differ, so the status alone would prove nothing about the report. The
    // lines on standard output and the text on standard error show what happened, and the run
    // after this one repeats the failure with books that agree.
    r = reconcile(csv, {QStringLiteral("--conciliacion"), dir.filePath(QStringLiteral("no-such-folder/c.pdf"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("correcto: 237005"))) << r.out.toStdString();
    EXPECT_FALSE(r.err.isEmpty());
    // Agreeing books with an unwritable report are still a failed run.
    r = reconcile("cuenta,saldo\n237005,-8929160\n510506,223229015.5\n\"Nómina, por pagar\",-214299755.50\n",
                  {QStringLiteral("--conciliacion"), QStringLiteral("/dev/full")});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
}

// The messages are about the options although this test creates neither m.json nor s.csv, so bad
// options are reported ahead of files that cannot be found.
TEST_F(Conciliar, BadOptionsAreStatus3) {
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--conciliar", "m.json"}, "Option --conciliar needs a manifest and a trial balance file"},
        {{"--conciliar", "m.json", "s.csv", "QNmPlimo"}, "Option --conciliar takes no other option than --columnas, --prefijo and --conciliacion"},
        {{"--batch", "--conciliar", "m.json", "s.csv"}, "Option --conciliar takes no other option"},
        {{"--prefijo", "gastos:", "QNmPlimo"}, "Option --prefijo needs --conciliar"},
        {{"--conciliar", "m.json", "s.csv", "--columnas", "cuenta"}, "Invalid value 'cuenta' for --columnas"},
        {{"--conciliar", "m.json", "s.csv", "--columnas", "cuenta,0"}, "Invalid value 'cuenta,0' for --columnas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 3);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // As with unreadable files, a refused command line prints nothing on standard output, so a
        // script finds no line to mistake for a verdict.
        EXPECT_TRUE(r.out.isEmpty());
    }
}

} // namespace
