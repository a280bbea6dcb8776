/*
 * Exercises the report preview, its PDF export and printing, its fit on the screen, and the choice
 * between showing a report and writing it to a file. The preview cases build the error report from
 * a fixture with enough rows for at least three pages. File names, printer setup and error display
 * are supplied as callbacks, so no modal dialog waits for an operator. The batch file name and the
 * presenter are process-wide settings, so the last case puts both back.
 */
#include "PdfTools.h"

#include "report/PreparedReport.h"
#include "report/ReportPreview.h"
#include "report/ErrorReportLayout.h"
#include "report/Report.h"
#include "report/ReportOutput.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

using qvreport::ErrorReportFixture;

namespace {

// The entries are padded to three digits, 001 to 150, and the last one lets a caller check that
// the end of the report was reached.
std::shared_ptr<rpt::PreparedReport> threePageReport(ErrorReportFixture& fx) {
    for (int i = 1; i <= 150; ++i)
        fx.errors.appendRow({QStringLiteral("Entrada %1 de la vista previa").arg(i, 3, 10, QLatin1Char('0'))});
    return fx.prepare();
}

// Looks at every second pixel in both directions, which is enough for text and cheaper than a full
// scan. A grey level below 100 out of 255 counts as ink, so a pale background does not.
bool hasInk(const QImage& image) {
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 100)
                return true;
    return false;
}

} // namespace

TEST(ReportPreview, ShowsPagesAndNavigatesWithoutExec) {
    ErrorReportFixture fx;
    const auto prepared = threePageReport(fx);
    rpt::ReportPreview preview(prepared);
    ASSERT_GE(preview.pageCount(), 3);
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Reporte de Errores"));
    preview.show();
    EXPECT_EQ(preview.currentPage(), 1);
    preview.lastPage();
    EXPECT_EQ(preview.currentPage(), preview.pageCount());
    preview.priorPage();
    EXPECT_EQ(preview.currentPage(), preview.pageCount() - 1);
    preview.firstPage();
    EXPECT_EQ(preview.currentPage(), 1);
    // A page past the end is brought back to the last one instead of being refused.
    preview.setCurrentPage(99);
    EXPECT_EQ(preview.currentPage(), preview.pageCount());
    preview.zoomIn();
    EXPECT_GT(preview.zoom(), 1.0);
    EXPECT_EQ(preview.currentPage(), preview.pageCount());  // zoom keeps the page in view

    // Page images are counted from 0 while currentPage counts from 1. At 60 dots per inch a Letter
    // page of 215.9 x 279.4 mm is 8.5 x 11 inches, so 510 x 660 pixels.
    const QImage page = preview.pageImage(0, 60);
    EXPECT_EQ(page.size(), QSize(qRound(215.9 / 25.4 * 60), qRound(279.4 / 25.4 * 60)));
    EXPECT_TRUE(hasInk(page));
    preview.firstPage();
    const QImage window = preview.grab().toImage();
    EXPECT_TRUE(hasInk(window));
    const QString shot = qvreport::artefactDir() + QStringLiteral("/preview-window.png");
    window.save(shot);
    std::cout << "[ artefact ] " << shot.toStdString() << std::endl;
    preview.close();
}

TEST(ReportPreview, ExportAndPrintGiveTheSamePages) {
    ErrorReportFixture fx;
    const auto prepared = threePageReport(fx);
    rpt::ReportPreview preview(prepared);
    QTemporaryDir dir;
    QStringList errors;
    // Collects what the preview would show the operator as an error, so a failed export can be
    // checked without a message box.
    preview.setErrorPresenter([&](const QString& m) { errors << m; });

    const QString exported = dir.filePath(QStringLiteral("exportado.pdf"));
    preview.setExportFileNameProvider([&] { return exported; });
    preview.exportPdfAction()->trigger();
    ASSERT_TRUE(QFileInfo::exists(exported));
    const QStringList pages = qvreport::pdfPages(exported);
    EXPECT_EQ(pages.size(), preview.pageCount());
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Entrada 150 de la vista previa")));

    const QString printed = dir.filePath(QStringLiteral("impreso.pdf"));
    preview.setPrintSetup([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        // Only page 2 is asked for. The printed file must hold one page that still carries the
        // number 2, which shows that the page keeps its place in the report and is not numbered
        // afresh.
        printer.setFromTo(2, 2);
        return true;
    });
    preview.printAction()->trigger();
    const QStringList printedPages = qvreport::pdfPages(printed);
    ASSERT_EQ(printedPages.size(), 1);
    EXPECT_TRUE(printedPages[0].contains(QStringLiteral("Página: 2")));

    // A cancelled dialog does nothing; a failed export is shown, not thrown.
    preview.setExportFileNameProvider([] { return QString(); });
    preview.exportPdfAction()->trigger();
    preview.setExportFileNameProvider([&] { return dir.filePath(QStringLiteral("no/hay/carpeta.pdf")); });
    preview.exportPdfAction()->trigger();
    // One message covers both attempts: the empty file name, standing for a cancelled dialog,
    // added none, and the folder that does not exist added one.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("carpeta.pdf"))) << errors[0].toStdString();
}

// The preview opens inside the screen's available room, frame included, as wide as a page
// where the screen has room for one, and the operator can make it smaller or larger.
// Registered again for the screens operators have (QV_PANTALLA names the one configured).
TEST(ReportPreviewScreen, ThePreviewFitsTheAvailableScreenAndResizes) {
    QScreen* pantalla = QGuiApplication::primaryScreen();
    ASSERT_NE(pantalla, nullptr);
    if (const QString esperada = qEnvironmentVariable("QV_PANTALLA"); !esperada.isEmpty()) {
        // Qt gives the geometry in logical pixels, so it is multiplied by the ratio to compare
        // with the configured size: 960x540 at ratio 2 is 1920x1080. Without the variable the test
        // takes whatever screen there is.
        const QSize fisica = pantalla->geometry().size() * pantalla->devicePixelRatio();
        ASSERT_EQ(QStringLiteral("%1x%2").arg(fisica.width()).arg(fisica.height()), esperada);
    }
    const QRect disponible = pantalla->availableGeometry();
    ErrorReportFixture fx;
    rpt::ReportPreview preview(threePageReport(fx));
    preview.show();
    // The frame's size is dependable only once the window is on the screen, so the wait comes
    // before the geometry is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    EXPECT_TRUE(disponible.contains(preview.frameGeometry()))
        << disponible.width() << "x" << disponible.height() << " " << preview.frameGeometry().width() << "x"
        << preview.frameGeometry().height() << "+" << preview.frameGeometry().x() << "+" << preview.frameGeometry().y();
    if (disponible.width() >= 900) {
        // At 96 dots per inch a page is 816 pixels wide, and 24 more makes 840, which fits the 900
        // the condition asks for.
        EXPECT_GE(preview.width(), qRound(215.9 / 25.4 * preview.logicalDpiX()) + 24);  // a whole page wide
    }
    // The page is shown whole across, smaller where the screen is narrower than a page.
    const auto* vista = preview.findChild<QScrollArea*>();
    ASSERT_NE(vista, nullptr);
    EXPECT_LE(vista->widget()->width(), vista->viewport()->width());
    // A small minimum height matters because a large one would stop the operator from shrinking
    // the window on a low screen.
    EXPECT_LT(preview.minimumSizeHint().height(), disponible.height() / 2);
    const QSize menor = preview.size() - QSize(120, 120);
    preview.resize(menor);
    EXPECT_EQ(preview.size(), menor);
    preview.resize(preview.size() + QSize(60, 60));
    EXPECT_EQ(preview.size(), menor + QSize(60, 60));
    preview.close();
}

// Batch runs name a file instead of showing the preview: the report is written there.
TEST(ReportOutput, BatchFileTakesThePlaceOfThePreview) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/errores.pdf");
    rpt::Report r;
    rpt::buildErrorReport(r);
    rpt::setBatchReportFile(path);
    rpt::showReport(r);
    // Clearing the name is what lets the second half of the case reach the presenter, and it keeps
    // later reports from going to this file.
    rpt::setBatchReportFile(QString());
    EXPECT_TRUE(QFileInfo(path).size() > 0);

    bool presented = false;
    rpt::setReportPresenter([&](rpt::Report&) { presented = true; });
    rpt::showReport(r);
    // The presenter holds a reference to a local variable, so it must be removed before the case
    // ends.
    rpt::setReportPresenter({});
    EXPECT_TRUE(presented);
}
