/*
 * Exercises the report engine on small reports, mostly by looking at the prepared pages instead of
 * a PDF. A test sets up bands, cells and data first, then prepare turns them into pages of placed
 * texts, images and fills. The helpers turn the placed texts back into strings, so lost, repeated
 * or misplaced lines show up in plain comparisons. Data sets are bound by address and must live
 * until prepare has run. Only the tests of paper size and of failed exports go through exportPdf.
 */
#include "PdfTools.h"

#include "report/MemoryReportData.h"
#include "report/PreparedReport.h"
#include "report/Report.h"
#include "report/ReportText.h"

#include "runtime/DateTime.h"
#include "runtime/Exceptions.h"
#include "testmain/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextLayout>
#include <gtest/gtest.h>

using rpt::PreparedReport;

namespace {

// An item prints a slice of its layout, lineCount lines from firstLine on, so reading the whole
// layout text would count lines that belong to another page. Trimming removes the blank that
// wrapping leaves at the end of a line.
QString itemText(const PreparedReport::TextItem& item) {
    QStringList lines;
    for (int i = item.firstLine; i < item.firstLine + item.lineCount; ++i) {
        const QTextLine line = item.layout->lineAt(i);
        lines << item.layout->text().mid(line.textStart(), line.textLength()).trimmed();
    }
    return lines.join(QLatin1Char('\n'));
}

QString pageText(const PreparedReport::Page& page) {
    QStringList parts;
    for (const auto& t : page.texts)
        parts << itemText(t);
    return parts.join(QLatin1Char('\n'));
}

// Every printed line of a prepared report, page by page, in order.
QStringList allLines(const PreparedReport& r) {
    QStringList out;
    for (int p = 0; p < r.pageCount(); ++p)
        for (const auto& t : r.page(p).texts)
            out << itemText(t).split(QLatin1Char('\n'));
    return out;
}

// Numbers are padded to four digits, as in "larga 0001", so sorting the lines as text also puts
// them in numeric order.
QString numberedLines(int count, const QString& prefix) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("%1 %2").arg(prefix).arg(i, 4, 10, QLatin1Char('0'));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TEST(ReportEngine, VariablesComeFromEngineEventDeclarationOrNothing) {
    // [DATE] is the local date, here five hours behind UTC.
    const qvtest::TimeZoneScope zone(qvtest::kBogota);
    const QDate today = qvtest::bogotaNow().date();
    rpt::Report report;
    // Both variables have a declared default. The event below answers "tapada" but not
    // "declarada", so one default is hidden and the other is printed.
    report.addVariable(QStringLiteral(" Globales"), QStringLiteral("declarada"), QStringLiteral("por defecto"));
    report.addVariable(QStringLiteral(" Globales"), QStringLiteral("tapada"), QStringLiteral("no se ve"));
    QStringList asked;
    report.setValueRequest([&](const QString& name) -> rt::Variant {
        // Records the name before any answer is given, so the checks at the end can tell which
        // variables the engine sent to the event.
        asked << name;
        if (name == QLatin1String("tapada"))
            return QStringLiteral("del evento");
        if (name == QLatin1String("numero"))
            return rt::Variant(int32_t(42));
        // Null is an answer and prints as nothing. An empty Variant is no answer, and the engine
        // goes on to its own value or the declared default.
        if (name == QLatin1String("nulo"))
            return rt::Variant::Null();
        // The event goes before the engine for TIME, so the engine's clock is not printed.
        if (name == QLatin1String("TIME"))
            return QStringLiteral("la hora del evento");
        return rt::Variant();
    });
    // The signs around a variable, as in "<[nulo]>", keep the expected text from being empty, so a
    // value that prints as nothing can still be checked.
    struct Case {
        const char* text;
        QString expected;
    } cases[] = {
        {"P=[PAGE#]", QStringLiteral("P=1")},
        {"p=[Page#]", QStringLiteral("p=1")},
        {"T=[TOTALPAGES#]", QStringLiteral("T=1")},
        {"D=[DATE]", QStringLiteral("D=") + rt::DateToStr(rt::EncodeDate(today.year(), today.month(), today.day()))},
        {"H=[TIME]", QStringLiteral("H=la hora del evento")},
        {"[declarada]", QStringLiteral("por defecto")},
        {"[tapada]", QStringLiteral("del evento")},
        {"[numero]", QStringLiteral("42")},
        {"<[nulo]>", QStringLiteral("<>")},
        {"<[desconocida]>", QStringLiteral("<>")},
        {"[Nada.\"CAMPO\"]|", QStringLiteral("|")},
    };
    double top = 0;
    for (const Case& c : cases) {
        // Each case gets a cell of its own, 5 mm below the last; eleven cases make a header 55 mm
        // high.
        report.pageHeader().addText(QRectF(0, top, 190, 5), QString::fromUtf8(c.text));
        top += 5;
    }
    report.pageHeader().heightMm = top;
    const auto prepared = report.prepare();
    ASSERT_EQ(prepared->pageCount(), 1);
    const auto& texts = prepared->page(0).texts;
    ASSERT_EQ(texts.size(), std::size(cases));
    QStringList printed;
    for (const auto& t : texts)
        printed << itemText(t);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Looks for the text among all the printed ones, so the test does not depend on the order
        // of the items.
        EXPECT_TRUE(printed.contains(c.expected)) << printed.join(QStringLiteral(" | ")).toStdString();
    }
    EXPECT_FALSE(asked.contains(QStringLiteral("PAGE#")));  // the engine answers its own
    EXPECT_FALSE(asked.contains(QStringLiteral("Page#")));
    EXPECT_TRUE(asked.contains(QStringLiteral("DATE")));    // asked, not answered: the engine's
    EXPECT_TRUE(asked.contains(QStringLiteral("declarada")));
}

TEST(ReportEngine, TotalPagesIsKnownOnEveryPage) {
    rpt::MemoryReportData rows({QStringLiteral("T")});
    for (int i = 0; i < 300; ++i)
        rows.appendRow({QStringLiteral("fila %1").arg(i)});
    rpt::Report report;
    report.pageFooter().heightMm = 5;
    // The total is needed on page 1, before the rows that decide it have been laid out.
    report.pageFooter().addText(QRectF(0, 0, 100, 5), QStringLiteral("Página [PAGE#] de [TOTALPAGES#]"));
    rpt::ReportBand& band = report.addMasterBand(QStringLiteral("Filas"));
    band.addColumn({QStringLiteral("T"), {}, 100, Qt::AlignLeft});
    report.setData(QStringLiteral("Filas"), &rows);
    const auto prepared = report.prepare();
    const int n = prepared->pageCount();
    ASSERT_GT(n, 1);
    // Checks the number and the total together: with 6 pages, the first must read "Página 1 de 6"
    // and the last "Página 6 de 6".
    for (int p = 0; p < n; ++p)
        EXPECT_TRUE(pageText(prepared->page(p)).contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(n))) << p;
}

TEST(ReportEngine, SplitRowsLoseNoLineAndKeepWholeRowsTogether) {
    // One tall row between short ones, in a band that splits and in one that does not.
    for (const bool split : {true, false}) {
        SCOPED_TRACE(split ? "split" : "whole");
        rpt::MemoryReportData rows({QStringLiteral("A"), QStringLiteral("B")});
        for (int i = 0; i < 40; ++i)
            rows.appendRow({QStringLiteral("corta %1").arg(i), QStringLiteral("b%1").arg(i)});
        // The long row cannot fit on one page, so even the band that does not split has to break
        // it. The other column holds a single line, which must not be repeated on the pages where
        // the row goes on.
        rows.appendRow({numberedLines(150, QStringLiteral("larga")), QStringLiteral("lado")});
        rows.appendRow({numberedLines(30, QStringLiteral("media")), QStringLiteral("fin")});
        rpt::Report report;
        rpt::ReportBand& band = report.addMasterBand(QStringLiteral("D"));
        band.allowSplit = split;
        band.addColumn({QStringLiteral("A"), {}, 120, Qt::AlignLeft});
        band.addColumn({QStringLiteral("B"), {}, 60, Qt::AlignRight});
        report.setData(QStringLiteral("D"), &rows);
        const auto prepared = report.prepare();
        ASSERT_GE(prepared->pageCount(), 2);

        const QStringList lines = allLines(*prepared);
        QStringList expected;
        for (int i = 0; i < 40; ++i)
            expected << QStringLiteral("corta %1").arg(i) << QStringLiteral("b%1").arg(i);
        expected << numberedLines(150, QStringLiteral("larga")).split(QLatin1Char('\n')) << QStringLiteral("lado");
        expected << numberedLines(30, QStringLiteral("media")).split(QLatin1Char('\n')) << QStringLiteral("fin");
        // Cells of a broken row can come out in another order than the rows were entered, since
        // "lado" stands beside the first column. Sorting both lists compares what was printed, not
        // where.
        QStringList sortedLines = lines, sortedExpected = expected;
        sortedLines.sort();
        sortedExpected.sort();
        EXPECT_EQ(sortedLines, sortedExpected);  // every line once, none lost, none twice

        // The medium row fits on a page: a band that does not split prints it on one page.
        int pagesWithMedia = 0;
        // Counts the pages that hold at least one line of the medium row.
        for (int p = 0; p < prepared->pageCount(); ++p)
            pagesWithMedia += pageText(prepared->page(p)).contains(QStringLiteral("media ")) ? 1 : 0;
        // A band that may split is free to use one page or two for this row, so nothing is asked
        // of it here.
        if (!split) {
            EXPECT_EQ(pagesWithMedia, 1);
        }
        // Lines of the long row stay in order across pages.
        QStringList larga = lines.filter(QStringLiteral("larga"));
        // The sorted comparison cannot see order, so the long row is checked again in the order in
        // which it was printed.
        EXPECT_EQ(larga, numberedLines(150, QStringLiteral("larga")).split(QLatin1Char('\n')));
    }
}

TEST(ReportEngine, OddRowsAreShadedAndEvenRowsAreNot) {
    rpt::MemoryReportData rows({QStringLiteral("T")});
    for (int i = 1; i <= 7; ++i)
        rows.appendRow({QStringLiteral("fila %1").arg(i)});
    rpt::Report report;
    rpt::ReportBand& band = report.addMasterBand(QStringLiteral("D"));
    // 15329769 is 0xE9E9E9: blue, green and red are all 233, which is the grey expected below.
    band.addColumn({QStringLiteral("T"), {}, 195.9, Qt::AlignLeft}).oddLineBackground = rpt::colorFromBgr(15329769);
    report.setData(QStringLiteral("D"), &rows);
    const auto prepared = report.prepare();
    const auto& page = prepared->page(0);
    // Of seven rows the odd ones are 1, 3, 5 and 7, which makes four fills.
    ASSERT_EQ(page.fills.size(), 4u);
    for (const auto& f : page.fills)
        EXPECT_EQ(f.color, QColor(233, 233, 233));
    for (const auto& t : page.texts) {
        // "fila " has five characters, so what follows is the row number.
        const int row = itemText(t).mid(5).toInt();
        // The probe lies 10 dots right of the text's left edge and halfway down its first line,
        // well inside the row, so touching the edge of a neighbour's fill does not count.
        const QPointF probe(t.offset.x() + 10, t.offset.y() + t.layout->lineAt(0).height() / 2);
        bool shaded = false;
        for (const auto& f : page.fills)
            shaded = shaded || f.rect.contains(probe);
        EXPECT_EQ(shaded, row % 2 == 1) << "row " << row;
    }
}

TEST(ReportEngine, CaptionsHeadTheBandOnEveryPage) {
    rpt::MemoryReportData rows({QStringLiteral("COD"), QStringLiteral("NOM")});
    for (int i = 0; i < 200; ++i)
        rows.appendRow({QString::number(i), QStringLiteral("nombre %1").arg(i)});
    rpt::Report report;
    rpt::ReportBand& band = report.addMasterBand(QStringLiteral("D"));
    band.addColumn({QStringLiteral("COD"), QStringLiteral("Código"), 30, Qt::AlignRight});
    band.addColumn({QStringLiteral("NOM"), QStringLiteral("Nombre"), 100, Qt::AlignLeft});
    report.setData(QStringLiteral("D"), &rows);
    const auto prepared = report.prepare();
    ASSERT_GT(prepared->pageCount(), 1);
    for (int p = 0; p < prepared->pageCount(); ++p) {
        const QStringList lines = pageText(prepared->page(p)).split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 2);
        // No page header is set up, so the two captions are the first texts of the page, in the
        // order the columns were added.
        EXPECT_EQ(lines.mid(0, 2), (QStringList{QStringLiteral("Código"), QStringLiteral("Nombre")})) << "page " << p + 1;
    }
}

TEST(ReportEngine, GrowingCellPushesTheCellsUnderIt) {
    rpt::Report report;
    rpt::ReportBand& header = report.pageHeader();
    header.heightMm = 10;
    header.stretch = true;
    // The first cell is 30 mm wide and 5 mm high, too small for its text. The second starts right
    // below it; the third starts at the same height but 100 mm from the left, out of the way of
    // the growth.
    header.addText(QRectF(0, 0, 30, 5), QStringLiteral("un nombre de empresa bastante largo que ocupa varias líneas")).stretch = true;
    header.addText(QRectF(0, 5, 30, 5), QStringLiteral("debajo"));
    header.addText(QRectF(100, 5, 30, 5), QStringLiteral("al lado"));
    const auto prepared = report.prepare();
    const auto& texts = prepared->page(0).texts;
    ASSERT_EQ(texts.size(), 3u);
    // The bottom of the grown text is its offset plus the height of its whole layout, not the 5 mm
    // of the cell.
    const double nameBottom = texts[0].offset.y() + texts[0].layout->boundingRect().height();
    // Makes sure that the cell did grow; otherwise the next check would prove little.
    EXPECT_GT(texts[0].lineCount, 2);
    EXPECT_GE(texts[1].offset.y(), nameBottom);                       // pushed down
    EXPECT_LT(texts[2].offset.y(), texts[1].offset.y());              // not under the name: stays
}

TEST(ReportEngine, PicturesFromBytesKeepTheirShapeAndBadBytesPrintNone) {
    // The truncated PNG keeps its signature and header, 33 bytes together, and loses the pixel
    // data. It is recognised as a PNG but gives no picture.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool shown;
    } cases[] = {
        {"png", qvreport::logoBytes("PNG"), true},
        {"bmp", qvreport::logoBytes("BMP"), true},
        {"jpeg", qvreport::logoBytes("JPG"), true},
        {"empty", QByteArray(), false},
        {"garbage", QByteArray("not a picture at all"), false},
        {"truncated png", qvreport::logoBytes("PNG").left(40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rpt::Report report;
        report.pageHeader().heightMm = 25;
        report.pageHeader().addImage(QRectF(0, 0, 40, 25), {}, {}).bytes = c.bytes;
        const auto prepared = report.prepare();
        const auto& images = prepared->page(0).images;
        ASSERT_EQ(images.size(), c.shown ? 1u : 0u);
        // With no picture on the page there is no rectangle to measure.
        if (!c.shown)
            continue;
        // The cell is at 0,0 within the band, and the page margins of 10 mm move it to 10,10 on
        // the paper.
        const QRectF cell(PreparedReport::mmToDots(10), PreparedReport::mmToDots(10), PreparedReport::mmToDots(40),
                          PreparedReport::mmToDots(25));
        const QRectF r = images[0].rect;
        // One dot of slack on each side allows for rounding.
        EXPECT_TRUE(cell.adjusted(-1, -1, 1, 1).contains(r));
        // 320 by 200 is a ratio of 1.6, so at the cell's height of 25 mm the picture is 40 mm
        // wide.
        EXPECT_NEAR(r.width() / r.height(), 320.0 / 200.0, 0.02);
        EXPECT_NEAR(r.height(), cell.height(), 1);  // as tall as the cell, centred across
        EXPECT_NEAR(r.center().x(), cell.center().x(), 1);
    }
}

TEST(ReportEngine, UnboundLinkPrintsNoRows) {
    rpt::Report report;
    // setData is not called for this link. The page is still made, but the band's caption stays
    // away along with its rows.
    report.addMasterBand(QStringLiteral("Ausente")).addColumn({QStringLiteral("T"), QStringLiteral("Título"), 50, Qt::AlignLeft});
    const auto prepared = report.prepare();
    EXPECT_EQ(prepared->pageCount(), 1);
    EXPECT_TRUE(prepared->page(0).texts.empty());
}

TEST(ReportEngine, FailuresOfDataAndEventReachTheCaller) {
    rpt::MemoryReportData rows({QStringLiteral("T")});
    rows.appendRow({QStringLiteral("x")});
    {
        rpt::Report report;
        // The row exists but the column names a field it does not have, and this shows when
        // prepare reads the data, not when the column is added.
        report.addMasterBand(QStringLiteral("D")).addColumn({QStringLiteral("NO_EXISTE"), {}, 50, Qt::AlignLeft});
        report.setData(QStringLiteral("D"), &rows);
        EXPECT_THROW(report.prepare(), rt::Exception);
    }
    {
        rpt::Report report;
        report.pageHeader().addText(QRectF(0, 0, 50, 5), QStringLiteral("[falla]"));
        // The event's own exception must come out of prepare with its type and message unchanged,
        // so the caller can still tell a database error from others.
        report.setValueRequest([](const QString&) -> rt::Variant { throw rt::EDatabaseError(QStringLiteral("sin servidor")); });
        try {
            report.prepare();
            FAIL() << "no error";
        } catch (const rt::EDatabaseError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("sin servidor"));
        }
    }
}

TEST(ReportEngine, UnwritablePdfDestinationRaisesAndLeavesNothing) {
    QTemporaryDir dir;
    // "archivo" is a plain file, so no folder of that name can be made for the first export.
    const QString blocker = dir.filePath(QStringLiteral("archivo"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    rpt::Report report;
    report.pageHeader().addText(QRectF(0, 0, 50, 5), QStringLiteral("hola"));
    EXPECT_THROW(report.exportPdf(blocker + QStringLiteral("/r.pdf")), rt::EInOutError);
    // The missing folders are not created for the export, which the listing below confirms: only
    // "archivo" may be in the directory.
    EXPECT_THROW(report.exportPdf(dir.filePath(QStringLiteral("no/existe/r.pdf"))), rt::EInOutError);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("archivo")});
}

TEST(ReportEngine, OversizedContentEndsAndKeepsEveryRow) {
    // A header longer than the page and a line taller than the page: the report still
    // ends, prints every row, and clips only what cannot fit on any page.
    struct Case {
        const char* name;
        QString header;
        double rowPoints;
    } cases[] = {
        {"huge header", QStringLiteral("título muy largo ").repeated(4000), 8},
        {"giant row font", QStringLiteral("cabecera"), 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rpt::MemoryReportData rows({QStringLiteral("T")});
        for (int i = 1; i <= 5; ++i)
            rows.appendRow({QStringLiteral("fila%1").arg(i)});
        rpt::Report report;
        report.pageHeader().heightMm = 10;
        report.pageHeader().stretch = true;
        report.pageHeader().addText(QRectF(0, 0, 195.9, 10), c.header).stretch = true;
        rpt::ReportBand& band = report.addMasterBand(QStringLiteral("D"));
        band.allowSplit = true;
        band.addColumn({QStringLiteral("T"), {}, 195.9, Qt::AlignLeft}, rpt::ReportFont{rpt::defaultFontFamily(), c.rowPoints, false, false});
        report.setData(QStringLiteral("D"), &rows);
        const auto prepared = report.prepare();
        // A giant font breaks "fila1" into a line per letter: compare the letters in order.
        QString rowText;
        // Header lines come back on each page and are left out: those of the huge header by the
        // word "título", the other by its full text.
        for (const QString& line : allLines(*prepared))
            if (!line.contains(QStringLiteral("título")) && line != QLatin1String("cabecera"))
                rowText += line;
        EXPECT_EQ(rowText, QStringLiteral("fila1fila2fila3fila4fila5"));
        // The bound catches a layout that keeps adding pages without getting further through the
        // rows.
        EXPECT_LT(prepared->pageCount(), 50);
    }
}

TEST(ReportEngine, PaperSizeAndOrientationReachThePdf) {
    // Points are millimetres times 72 divided by 25.4: 215.9 gives 612 and 279.4 gives 792. For
    // A4, 210 gives 595.28, which pdfinfo shows as 595. Landscape is just width and height
    // exchanged.
    struct Case {
        QSizeF mm;
        const char* pdfinfo;  // points
    } cases[] = {
        {QSizeF(215.9, 279.4), "612 x 792 pts (letter)"},
        {QSizeF(279.4, 215.9), "792 x 612 pts (letter)"},
        {QSizeF(210, 297), "595 x 842 pts (A4)"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdfinfo);
        rpt::Report report;
        report.page().sizeMm = c.mm;
        report.pageHeader().addText(QRectF(0, 0, 50, 5), QStringLiteral("hoja"));
        // The cases share one file name, so each export must also replace the PDF of the case
        // before it.
        const QString pdf = dir.filePath(QStringLiteral("p.pdf"));
        report.exportPdf(pdf);
        const QString info = qvreport::popplerOutput(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_TRUE(info.contains(QString::fromLatin1(c.pdfinfo))) << info.toStdString();
    }
}
