/*
 * Checks the library's error report end to end, by producing PDFs and reading them back with the
 * command-line tools pdftotext and pdfimages. The fixture seeds a private SQLite copy with log
 * rows, starts a demo server over it and prepares the library object. A test then queues messages
 * with GrabarLogQ2Cli or GrabarLogCli, usually opens a company record through that server, and
 * calls GenerarRptError, which prints the queued list followed by the stored rows of the session.
 * The batch output path and the window-mode presenter are settings of the report module rather
 * than arguments, so they have to be put back after use.
 */
#include "DemoServer.h"

#include "library/UGnLibre.h"

#include "testmain/TestSupport.h"

#include "report/ReportOutput.h"
#include "runtime/Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Returns the program's standard output and throws on any failure, so a tool that is not installed
// fails the test instead of passing for empty output.
QString tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // waitForFinished is false both when the program never started and when it ran past 120000 ms,
    // two minutes. The exit code means something only after a normal exit, hence the order.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError())).toStdString());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext ends each page with a form feed, so two pages arrive as "A\fB\f" and split into "A",
// "B" and an empty piece.
QStringList pdfPages(const QString& pdf) {
    QStringList pages = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                           QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    // One trailing piece at most is dropped: a blank last page still counts, and the list size
    // equals the number of pages.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// A PDF without pictures still gets the two headings and gives 0. Skipping empty parts matters, as
// the piece after the final line break would count as a picture.
int imageCount(const QString& pdf) {
    // pdfimages -list: two heading lines, then one line per picture.
    const QStringList lines = tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return int(lines.size()) - 2;
}

// Lies apart from the test's temporary directory, so the PDFs can still be opened after the run.
// mkpath also succeeds when the directory exists.
QString artefacts() {
    const QString dir = QStringLiteral(QV_ARTEFACTS);
    QDir().mkpath(dir);
    return dir;
}

class ReporteErrores : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so the tests may rely on server
        // and lib being set.
        ASSERT_TRUE(dir.isValid());
        const QStringList params = qvtest::demoSqliteCopy(dir.path());
        data::SDatabase db;
        db.Params = params;
        // Log rows of the session 4711 of company 1, and others that must not print.
        const QString insert = QStringLiteral(
            "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) "
            "VALUES ('ADMIN', '2020-10-31 08:00:00', 'A', :E, :L, 'ADMIN', 'QNmPlimo', '2020-10-31 00:00:00', 1, :T)");
        // The values fill :E, :L and :T in that order. The CR LF inside the first text lets a test
        // check that both of its lines are printed.
        db.ExecSQL(insert, std::vector<rt::Variant>{int16_t(1), int32_t(4711), QStringLiteral("Registro del log: primera línea\r\nsegunda línea")});
        db.ExecSQL(insert, std::vector<rt::Variant>{int16_t(1), int32_t(4711), QStringLiteral("<b>77:</b>  Cuenta inexistente en el log")});
        // This row and the next each differ from the printed key in one column, the session here
        // and the company there, so dropping either condition from the selection would print "no
        // se imprime".
        db.ExecSQL(insert, std::vector<rt::Variant>{int16_t(1), int32_t(4712), QStringLiteral("Otra sesión: no se imprime")});
        db.ExecSQL(insert, std::vector<rt::Variant>{int16_t(2), int32_t(4711), QStringLiteral("Otra empresa: no se imprime")});
        db.Close();

        server = std::make_unique<qvtest::DemoServerScope>(params);
        lib = std::make_unique<TDtmGnLibre>(nullptr);
        lib->gStCodUsua = QStringLiteral("ADMIN");
        lib->gStCodProg = QStringLiteral("QNmPlimo");
        lib->gStTituloRpt = QStringLiteral("Reporte de Errores");
        lib->gSmCodigoEmpresa = 1;
        lib->InicLog();
    }

    // Runs after a failed or throwing test too. The window-mode presenter captures that test's
    // locals by reference and must not outlive it, and an exception in pdf() skips the reset of
    // the path there.
    void TearDown() override {
        rpt::setBatchReportFile(QString());
        rpt::setReportPresenter({});
    }

    /// The base form's company record of company `empresa`.
    std::unique_ptr<data::SClientDataSet> empresa(int empresa) {
        auto cds = std::make_unique<data::SClientDataSet>();
        cds->Name(QStringLiteral("CdsGnEmpre"));
        cds->ProviderName = QStringLiteral("DtsPTemporal");
        cds->CommandText = QStringLiteral("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO FROM GN_EMPRE WHERE COD_EMPR = %1").arg(empresa);
        // The data set keeps a pointer to the fixture's connection, so it must be gone before
        // server is. The tests hold it in a local, which ends before the fixture does.
        cds->RemoteServer = &server->connection;
        cds->Open();
        return cds;
    }

    /// Runs the errors button in batch mode; returns the PDF's path.
    QString pdf(const QString& name, data::SClientDataSet* company, int32_t session = 4711) {
        const QString path = artefacts() + QLatin1Char('/') + name + QStringLiteral(".pdf");
        // The directory survives between runs; without this, a report that wrote nothing would be
        // judged by the previous run's PDF.
        QFile::remove(path);
        rpt::setBatchReportFile(path);
        lib->GenerarRptError(session, company, true);
        rpt::setBatchReportFile(QString());
        return path;
    }

    // Members are destroyed in reverse order: the library first, then the server, and last the
    // directory holding the database file.
    QTemporaryDir dir;
    std::unique_ptr<qvtest::DemoServerScope> server;
    std::unique_ptr<TDtmGnLibre> lib;
};

TEST_F(ReporteErrores, PrintsTheListAndTheLogRowsOfTheSession) {
    // Printed as "Invalid object name NM_X.": the bracketed prefixes and the "dbo." owner are
    // expected to disappear.
    lib->GrabarLogQ2Cli(QStringLiteral("[Microsoft][SQL Server]Invalid object name dbo.NM_X."));
    lib->GrabarLogCli(rt::Variant(int32_t(15)), QStringLiteral("Cuenta no existe"));
    lib->GrabarLogQ2Cli(QStringLiteral("Error General: <script>alert(1)</script> & más"));
    // The blank after \x1b is needed: a hex escape takes every hex digit that follows, so
    // "\x1bdentro" would swallow the "de". The words on either side of the control characters are
    // looked for separately, which leaves open how those characters print.
    lib->GrabarLogQ2Cli(QStringLiteral("Campana \x07 y escape \x1b dentro"));
    lib->gStSubtituloRpt = QStringLiteral("Fecha de proceso: 31/10/2020 - Generar Archivo Plano");
    auto company = empresa(1);
    const QString path = pdf(QStringLiteral("reporte-errores"), company.get());
    const QStringList pages = pdfPages(path);
    ASSERT_EQ(pages.size(), 1);
    const QString& page = pages[0];
    for (const char* expected : {"QUORVAT DEMOSTRACIÓN S.A.S.", "NIT: 900123456-7", "Reporte de Errores", "Página: 1", "Fecha: ",
                                 "Hora: ", "QuorvaT: QNmPlimo", "Usuario: ADMIN", "Invalid object name NM_X.",
                                 "Error General: <script>alert(1)</script> & más", "Campana", "dentro",
                                 "Registro del log: primera línea", "segunda línea"}) {
        EXPECT_TRUE(page.contains(QString::fromUtf8(expected))) << expected << "\n" << page.toStdString();
    }
    // Bold markup is rendered, not printed.
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("15:\\s+Cuenta no existe")))) << page.toStdString();
    // The -layout option spaces text out to imitate the page, so the gap after the code is matched
    // with \s+. This entry comes from the database with its markup already stored; the one with
    // code 15 comes from the list.
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("77:\\s+Cuenta inexistente en el log"))));
    EXPECT_FALSE(page.contains(QStringLiteral("no se imprime")));
    EXPECT_FALSE(page.contains(QStringLiteral("<b>")));
    // Which run: under the title.
    EXPECT_LT(page.indexOf(QStringLiteral("Reporte de Errores")), page.indexOf(QStringLiteral("Fecha de proceso: 31/10/2020 - Generar Archivo Plano")));
    // indexOf gives -1 for a missing text, so this separates an absent subtitle from a misplaced
    // one and prints the page.
    EXPECT_GE(page.indexOf(QStringLiteral("Fecha de proceso: 31/10/2020 - Generar Archivo Plano")), 0) << page.toStdString();
    // The list comes before the log rows.
    EXPECT_LT(page.indexOf(QStringLiteral("Cuenta no existe")), page.indexOf(QStringLiteral("Registro del log")));
    // The picture belongs to company 1; the same report for company 2 is expected to hold none.
    EXPECT_EQ(imageCount(path), 1);

    // One page to look at.
    tool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
                                      QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), path,
                                      artefacts() + QStringLiteral("/reporte-errores")});
}

// Thousands of entries split over pages, each page with its header and footer, and no
// line is lost; long entries wrap.
TEST_F(ReporteErrores, LongListSplitsAcrossPagesWithoutLosingALine) {
    const int n = 3000;
    // Padded to four digits, so 7 gives "Movimiento 0007"; the loop below rebuilds the same text
    // to look each entry up.
    for (int i = 1; i <= n; ++i) lib->GrabarLogQ2Cli(QStringLiteral("Movimiento %1: cuenta sin nombre").arg(i, 4, 10, QLatin1Char('0')));
    lib->GrabarLogQ2Cli(QString(1500, QLatin1Char('w')));
    auto company = empresa(1);
    const QStringList pages = pdfPages(pdf(QStringLiteral("reporte-errores-largo"), company.get()));
    ASSERT_GT(pages.size(), 20);
    const QString all = pages.join(QLatin1Char('\n'));
    for (int i = 1; i <= n; ++i) {
        const QString line = QStringLiteral("Movimiento %1: cuenta sin nombre").arg(i, 4, 10, QLatin1Char('0'));
        // A count of exactly 1 also catches an entry repeated at a page break. The assertion is
        // fatal, so a broken split reports its first bad entry and not thousands.
        ASSERT_EQ(all.count(line), 1) << line.toStdString();
    }
    int w = 0;
    // A named copy: remove() returns a reference into a temporary that a range-for would
    // read after it is gone.
    QString sinPie = all;
    // "Software" in the page text has a "w" of its own on each page where it appears, which would
    // inflate the count.
    sinPie.remove(QStringLiteral("Software"));
    for (QChar c : sinPie) w += c == QLatin1Char('w');
    // 1500 were queued and 1024 are kept. Letters are counted over the whole text because wrapping
    // breaks the run into several lines.
    EXPECT_EQ(w, 1024);
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Página: %1").arg(p + 1)));
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Usuario: ADMIN")));
    }
    // The stored rows follow the whole list, so they land on the last page.
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Registro del log")));
}

TEST_F(ReporteErrores, CompanyWithoutLogoPrintsWithoutOne) {
    // The library's company code and the record passed to the report are separate inputs; both
    // have to move from the fixture's company 1 to 2.
    lib->gSmCodigoEmpresa = 2;
    lib->GrabarLogQ2Cli(QStringLiteral("Sin logo"));
    auto company = empresa(2);
    const QString path = pdf(QStringLiteral("reporte-errores-sin-logo"), company.get());
    const QStringList pages = pdfPages(path);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("COMERCIALIZADORA ANDINA DEL ECUADOR S.A.")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Sin logo")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Otra empresa: no se imprime")));  // company 2's row of the session
    EXPECT_EQ(imageCount(path), 0);
}

TEST_F(ReporteErrores, EmptyListAndLogPrintHeaderAndFooterOnly) {
    // A blank title makes the report fall back to "Reporte Errores". The fixture's "Reporte de
    // Errores" does not contain that text, so the check below cannot pass on the old title.
    lib->gStTituloRpt = QStringLiteral(" ");
    auto company = empresa(1);
    // Session 999 has no seeded rows and nothing was queued, so list and log are both empty.
    const QStringList pages = pdfPages(pdf(QStringLiteral("reporte-errores-vacio"), company.get(), 999));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Reporte Errores")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("QuorvaT: QNmPlimo")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Registro del log")));
}

// In window mode the report goes to the preview (replaced here); a failed read of the log
// rows reaches the caller and nothing is shown.
TEST_F(ReporteErrores, WindowModeShowsThePreviewAndFailuresShowNothing) {
    lib->GrabarLogQ2Cli(QStringLiteral("Para la vista previa"));
    int shown = 0;
    int pagesShown = 0;
    // Counting pages inside the callback makes the report lay itself out without opening a window.
    rpt::setReportPresenter([&](rpt::Report& report) {
        ++shown;
        pagesShown = report.prepare()->pageCount();
    });
    auto company = empresa(1);
    lib->GenerarRptError(4711, company.get(), false);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(pagesShown, 1);
    // A second showing prepares afresh: one page again, with the new entry.
    lib->GrabarLogQ2Cli(QStringLiteral("Otra más"));
    lib->GenerarRptError(4711, company.get(), false);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(pagesShown, 1);

    // A data set without a server, and then none at all: both must raise EDatabaseError, and the
    // presenter's count stays at 2.
    data::SClientDataSet sinServidor;
    EXPECT_THROW(lib->GenerarRptError(4711, &sinServidor, true), rt::EDatabaseError);
    EXPECT_THROW(lib->GenerarRptError(4711, nullptr, true), rt::EDatabaseError);
    EXPECT_EQ(shown, 2);
}

} // namespace
