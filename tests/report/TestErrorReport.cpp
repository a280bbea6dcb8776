/*
 * Writes the error report to real PDFs and checks what poppler reads back from them. A typical
 * test fills the fixture's error and log rows, sets the title or logo it needs, calls writePdf and
 * searches the text of the pages. Rows and settings must be in place before writePdf, because that
 * call builds and paginates the report. Two tests also prepare the fixture's report a second time
 * in memory, to compare page counts or to see text formats that extracted text cannot show. One
 * test skips the fixture and builds a report with just the list band.
 */
#include "PdfTools.h"

#include "report/ErrorReportLayout.h"
#include "report/PreparedReport.h"

#include "runtime/DateTime.h"
#include "testmain/TestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <iostream>
#include <map>

using qvreport::ErrorReportFixture;
using qvreport::countOf;
using qvreport::pdfPages;

namespace {

// The number is padded to five digits and the account follows from it: 10 gives "<b>10:</b>  Error
// 00010: la cuenta 110510 no existe...", and 11 gives the same sentence without the bold prefix.
QString errorText(int i) {
    // Every tenth entry carries a code in bold, as GrabarLogCli records it.
    const QString body = QStringLiteral("Error %1: la cuenta %2 no existe en el plan contable de la compañía")
                             .arg(i, 5, 10, QLatin1Char('0'))
                             .arg(110500 + i);
    return i % 10 == 0 ? QStringLiteral("<b>%1:</b>  ").arg(i) + body : body;
}

} // namespace

TEST(ErrorReport, ThousandsOfEntriesEachPrintOnceOnNumberedPages) {
    // Date and hour are the local ones, here five hours behind UTC.
    const qvtest::TimeZoneScope zone(qvtest::kBogota);
    // The clock is read before and after the report is made. A run that crosses midnight or a full
    // hour may print either value, so the checks below accept both.
    const QDateTime before = qvtest::bogotaNow();
    ErrorReportFixture fx;
    const int errors = 2500;
    const int logRows = 300;
    for (int i = 1; i <= errors; ++i)
        fx.errors.appendRow({errorText(i)});
    for (int i = 1; i <= logRows; ++i)
        qvreport::addLogRow(fx.log, QStringLiteral("Log %1: registro del servidor").arg(i, 4, 10, QLatin1Char('0')));
    const QString pdf = fx.writePdf(QStringLiteral("error-report-thousands"));
    std::cout << "[ artefact ] " << pdf.toStdString() << std::endl;

    const QStringList pages = pdfPages(pdf);
    const int n = static_cast<int>(pages.size());
    ASSERT_GT(n, 1);
    // Preparing the same report again has to walk the bound rows from the start and end with as
    // many pages as the PDF has.
    EXPECT_EQ(n, fx.report->prepare()->pageCount());

    std::map<int, int> seenErrors, seenLog;
    // The patterns hold literal blanks, so an entry is found only if it prints on one line; one
    // that wrapped would be missing from the counts.
    static const QRegularExpression errorRe(QStringLiteral("Error (\\d{5}): la cuenta (\\d+) no existe en el plan contable de la compañía"));
    static const QRegularExpression logRe(QStringLiteral("Log (\\d{4}): registro del servidor"));
    static const QRegularExpression pageRe(QStringLiteral("Página: (\\d+)"));
    const QDateTime after = qvtest::bogotaNow();
    const QStringList days{rt::DateToStr(rt::EncodeDate(before.date().year(), before.date().month(), before.date().day())),
                           rt::DateToStr(rt::EncodeDate(after.date().year(), after.date().month(), after.date().day()))};
    static const QRegularExpression dateRe(QStringLiteral("Fecha: (\\S+)"));
    static const QRegularExpression hourRe(QStringLiteral("Hora: (\\d\\d):\\d\\d:\\d\\d"));
    for (int p = 0; p < n; ++p) {
        SCOPED_TRACE(p + 1);
        const QString& text = pages[p];
        for (auto it = errorRe.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            ++seenErrors[m.captured(1).toInt()];
            // The account is worked out from the entry number, so text mixed from two rows shows
            // up here: entry 00042 must name account 110542.
            EXPECT_EQ(m.captured(2).toInt(), 110500 + m.captured(1).toInt());
        }
        for (auto it = logRe.globalMatch(text); it.hasNext();)
            ++seenLog[it.next().captured(1).toInt()];
        const auto pageNo = pageRe.match(text);
        ASSERT_TRUE(pageNo.hasMatch());
        // Pages are numbered from 1 without gaps, while p counts from 0.
        EXPECT_EQ(pageNo.captured(1).toInt(), p + 1);
        EXPECT_EQ(countOf(text, QStringLiteral("Página: ")), 1);
        EXPECT_EQ(countOf(text, QStringLiteral("Compañía Andina de Nómina S.A.S.")), 1);
        EXPECT_EQ(countOf(text, QStringLiteral("NIT: 900.123.456-7")), 1);
        EXPECT_EQ(countOf(text, QStringLiteral("Reporte de Errores")), 1);
        EXPECT_EQ(countOf(text, QStringLiteral("Fecha: ")), 1);
        EXPECT_TRUE(days.contains(dateRe.match(text).captured(1))) << text.toStdString();
        const int hour = hourRe.match(text).captured(1).toInt();
        EXPECT_TRUE(hour == before.time().hour() || hour == after.time().hour()) << hour;
        EXPECT_EQ(countOf(text, QStringLiteral("QuorvaT: QNmPlimo")), 1);
        EXPECT_EQ(countOf(text, QStringLiteral("Usuario: ADMIN")), 1);
        EXPECT_EQ(countOf(text, rpt::kReportCredit), 1);
        EXPECT_EQ(countOf(text, rpt::kReportMaker), 1);
        // Every tenth entry was given bold tags, so a tag left in the text means the markup was
        // not consumed.
        EXPECT_FALSE(text.contains(QStringLiteral("<b>")));
    }
    // The map has one key per distinct number. 2500 keys with a count of 1 each mean that no entry
    // was lost or printed twice.
    ASSERT_EQ(seenErrors.size(), static_cast<size_t>(errors));
    for (const auto& [i, count] : seenErrors)
        EXPECT_EQ(count, 1) << "error " << i;
    ASSERT_EQ(seenLog.size(), static_cast<size_t>(logRows));
    for (const auto& [i, count] : seenLog)
        EXPECT_EQ(count, 1) << "log row " << i;
    // The log band follows the error band.
    const QString all = pages.join(QLatin1Char('\f'));
    // indexOf gives -1 for missing text, which would pass as "before", but the counts above have
    // already shown that both entries are there.
    EXPECT_LT(all.indexOf(QStringLiteral("Error 02500:")), all.indexOf(QStringLiteral("Log 0001:")));
}

// Prints a message too long for one page between short rows, and reads its numbered parts back in
// page order. The parts must come out as 1, 2, 3 and so on up to the count, with the rows before
// and after still printed.
TEST(ErrorReport, MessageLongerThanAPageContinuesWithoutLosingALine) {
    struct Case {
        const char* name;
        QString message;
        QRegularExpression token;
        int count;
    };
    QStringList lines, words;
    for (int i = 1; i <= 260; ++i)
        lines << QStringLiteral("Renglón %1 del detalle del error").arg(i, 3, 10, QLatin1Char('0'));
    for (int i = 1; i <= 4000; ++i)
        words << QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0'));
    // The first message has its own line breaks. The second has none, so its lines come from word
    // wrapping alone and the page break falls inside a single paragraph.
    Case cases[] = {
        {"lines", lines.join(QStringLiteral("\r\n")), QRegularExpression(QStringLiteral("Renglón (\\d{3}) del detalle del error")), 260},
        {"one paragraph", words.join(QLatin1Char(' ')), QRegularExpression(QStringLiteral("\\bp(\\d{4})\\b")), 4000},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorReportFixture fx;
        // Thirty short rows go first, so the long message begins part of the way down the first
        // page instead of at its top.
        for (int i = 1; i <= 30; ++i)
            fx.errors.appendRow({QStringLiteral("Previo %1").arg(i)});
        fx.errors.appendRow({c.message});
        fx.errors.appendRow({QStringLiteral("Posterior")});
        // Blanks in the case name become hyphens, as in "error-report-long-one-paragraph.pdf".
        const QStringList pages = pdfPages(fx.writePdf(QStringLiteral("error-report-long-") + QString::fromLatin1(c.name).replace(' ', '-')));
        ASSERT_GE(pages.size(), 2);
        QList<int> seen;
        for (const QString& page : pages)
            for (auto it = c.token.globalMatch(page); it.hasNext();)
                seen << it.next().captured(1).toInt();
        // The size is asserted first because the loop below indexes seen up to c.count. Equal size
        // and matching values together rule out lost, repeated and swapped parts.
        ASSERT_EQ(seen.size(), c.count);
        for (int i = 0; i < c.count; ++i)
            ASSERT_EQ(seen[i], i + 1) << "out of order or missing at " << i;
        EXPECT_EQ(countOf(pages.join(QString()), QStringLiteral("Posterior")), 1);
        // The short rows must stay on the first page, not move along with the long message.
        EXPECT_TRUE(pages.first().contains(QStringLiteral("Previo 30")));
    }
}

TEST(ErrorReport, BoldMarkupIsRenderedAndOtherMarkupPrintsAsItStands) {
    ErrorReportFixture fx;
    // Of the tags in these rows only <b> is markup. The <i> and <u> tags and the bare angle
    // brackets are ordinary text and must reach the paper, even next to a bold run in the same
    // row.
    fx.errors.appendRow({QStringLiteral("<b>15:</b>  Cuenta no existe")});
    fx.errors.appendRow({QStringLiteral("<i>cursiva</i> queda literal")});
    fx.errors.appendRow({QStringLiteral("a < b y c > d")});
    fx.errors.appendRow({QStringLiteral("el saldo a < b no cuadra")});
    fx.errors.appendRow({QStringLiteral("<b>E01:</b>  sin <u>subrayado</u>")});
    qvreport::addLogRow(fx.log, QStringLiteral("<b>Log:</b> del servidor"));
    const QString pdf = fx.writePdf(QStringLiteral("error-report-markup"));
    const QString text = pdfPages(pdf).join(QString());
    // The gap is matched with \s+ because -layout sets blanks by position, so the two blanks of
    // the message need not come out as two.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("15:\\s+Cuenta no existe"))));
    EXPECT_TRUE(text.contains(QStringLiteral("<i>cursiva</i> queda literal")));
    EXPECT_TRUE(text.contains(QStringLiteral("el saldo a < b no cuadra")));
    EXPECT_TRUE(qvreport::pdfRawText(pdf).contains(QStringLiteral("a < b y c > d")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("E01:\\s+sin <u>subrayado</u>"))));
    EXPECT_TRUE(text.contains(QStringLiteral("Log: del servidor")));
    EXPECT_FALSE(text.contains(QStringLiteral("<b>")));
    EXPECT_FALSE(text.contains(QStringLiteral("</b>")));

    // The bold run covers exactly the tagged text of the row.
    const auto prepared = fx.report->prepare();
    bool found = false;
    for (const auto& t : prepared->page(0).texts) {
        // The layout's text no longer holds the tags, so the row that was entered as
        // "<b>15:</b>..." starts with "15:" here.
        if (!t.layout->text().startsWith(QStringLiteral("15:")))
            continue;
        found = true;
        const auto formats = t.layout->formats();
        // A single format range is expected, from position 0 with length 3, which is just "15:".
        // The rest of the row has no range of its own and uses the cell's font.
        ASSERT_EQ(formats.size(), 1);
        EXPECT_EQ(formats[0].start, 0);
        EXPECT_EQ(formats[0].length, 3);
        EXPECT_EQ(formats[0].format.fontWeight(), QFont::Bold);
    }
    // Without this check the test would pass if the loop had skipped every text.
    EXPECT_TRUE(found);
}

TEST(ErrorReport, BoldRowsUseTheBoldFaceInThePdf) {
    // Only the list band, so any bold face in the file comes from the markup.
    for (const bool withMarkup : {false, true}) {
        // The plain run is the control: it shows that the bold face is absent when no row asks for
        // it.
        SCOPED_TRACE(withMarkup);
        rpt::MemoryReportData rows({QStringLiteral("TXT_ERRO")});
        rows.appendRow({withMarkup ? QStringLiteral("<b>x</b> normal") : QStringLiteral("x normal")});
        rpt::Report report;
        rpt::ReportBand& band = report.addMasterBand(rpt::kErrorListLink);
        band.addColumn({QStringLiteral("TXT_ERRO"), {}, 195.9, Qt::AlignLeft}).markup = true;
        report.setData(rpt::kErrorListLink, &rows);
        // The flag is part of the name, so the two runs write separate files.
        const QString pdf = qvreport::artefactDir() + QStringLiteral("/bold-%1.pdf").arg(withMarkup);
        report.exportPdf(pdf);
        const QString fonts = qvreport::popplerOutput(QStringLiteral("pdffonts"), {pdf});
        EXPECT_EQ(fonts.contains(QStringLiteral("DejaVuSans-Bold")), withMarkup) << fonts.toStdString();
        // The character after the name matters: "DejaVuSans-Bold" also starts with "DejaVuSans",
        // and only a blank or a line end shows that the regular face is present.
        EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSans ")) || fonts.contains(QStringLiteral("DejaVuSans\n"))) << fonts.toStdString();
        // Both runs must read "x normal", since the tags change the face and not the text.
        EXPECT_TRUE(pdfPages(pdf).join(QString()).contains(QStringLiteral("x normal")));
    }
}

TEST(ErrorReport, ControlCharactersPrintWithoutFailing) {
    ErrorReportFixture fx;
    fx.errors.appendRow({QStringLiteral("tab\tentre palabras")});
    fx.errors.appendRow({QStringLiteral("CRsolo\rsegunda")});
    fx.errors.appendRow({QStringLiteral("LFsolo\nsegunda")});
    fx.errors.appendRow({QStringLiteral("CRLF\r\nsegunda\r\n")});
    // The literal is cut before "fin" because a hex escape takes as many hex digits as follow;
    // joined, \x7f would swallow the "f" of "fin".
    fx.errors.appendRow({QStringLiteral("nulo") + QChar(0) + QStringLiteral("medio\x01\x1b\x7f" "fin")});
    fx.errors.appendRow({QStringLiteral("\f\v\b")});
    const QStringList pages = pdfPages(fx.writePdf(QStringLiteral("error-report-controls")));
    // pdfPages splits at form feeds, so a form feed from the last row that got into the extracted
    // text would also show up here as an extra page.
    ASSERT_EQ(pages.size(), 1);
    const QStringList lines = pages[0].split(QLatin1Char('\n'));
    // Gives the index of the first line that contains s, or -1 if there is none.
    auto lineWith = [&](const QString& s) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(s))
                return i;
        return -1;
    };
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("tab\\s+entre palabras"))));
    // CR, LF and CRLF must each act as one break, with "segunda" on the very next line of the
    // extracted text.
    for (const char* first : {"CRsolo", "LFsolo", "CRLF"}) {
        SCOPED_TRACE(first);
        const int at = lineWith(QString::fromLatin1(first));
        ASSERT_GE(at, 0);
        EXPECT_FALSE(lines[at].contains(QStringLiteral("segunda")));  // the break is a line break
        EXPECT_TRUE(lines[at + 1].contains(QStringLiteral("segunda")));
    }
    const QString bad(QChar::ReplacementCharacter);
    // Each character that cannot be printed becomes one replacement mark: one for the null between
    // "nulo" and "medio", then three for 0x01, 0x1b and 0x7f before "fin".
    EXPECT_TRUE(pages[0].contains(QStringLiteral("nulo") + bad + QStringLiteral("medio") + bad + bad + bad + QStringLiteral("fin")));
}

TEST(ErrorReport, SpanishTextPrintsExactly) {
    ErrorReportFixture fx;
    // The title has to be changed before writePdf, because build hands it to the report at that
    // point.
    fx.gStTituloRpt = QStringLiteral("Reporte de Errores – Nómina ¿Qué pasó? ¡Atención!");
    fx.gStRptDefinicion = QStringLiteral("Período: diciembre, año 2024 — €");
    const QString accented = QStringLiteral("Acción inválida: el niño pagó €1.250,50 en Bogotá; ¿pingüino? ¡sí! ÁÉÍÓÚÑÜ");
    fx.errors.appendRow({accented});
    qvreport::addLogRow(fx.log, QStringLiteral("Código de empleado ñandú no válido"));
    const QString text = pdfPages(fx.writePdf(QStringLiteral("error-report-spanish"))).join(QString());
    // The strings are looked up whole, so each must also fit on one printed line; a wrapped one
    // would not be found.
    for (const QString& s : {accented, fx.gStTituloRpt, fx.gStRptDefinicion, QStringLiteral("Código de empleado ñandú no válido"),
                             QStringLiteral("Compañía Andina de Nómina S.A.S."), QStringLiteral("Página: 1")})
        EXPECT_TRUE(text.contains(s)) << s.toStdString();
}

TEST(ErrorReport, CompanyLogoIsOptional) {
    // The undecodable bytes begin with "BM", the signature of a BMP file, so recognising the
    // format is not enough: the picture has to decode before it counts as shown.
    struct Case {
        const char* name;
        QByteArray logo;
        bool shown;
    } cases[] = {
        {"none", QByteArray(), false},
        {"undecodable", QByteArray("BM\x01\x02 not really a bitmap", 24), false},
        {"png", qvreport::logoBytes("PNG"), true},
        {"bmp", qvreport::logoBytes("BMP"), true},
        {"jpeg", qvreport::logoBytes("JPG"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorReportFixture fx;
        // Replaces the PNG that the fixture's constructor put in row 0; the "none" case leaves
        // that row without picture bytes.
        fx.company.setBytes(0, QStringLiteral("BMP_REPO"), c.logo);
        // 120 entries fill at least two pages, which lets the test see the logo repeated with the
        // header.
        for (int i = 1; i <= 120; ++i)
            fx.errors.appendRow({errorText(i)});
        const QString pdf = fx.writePdf(QStringLiteral("error-report-logo-") + QString::fromLatin1(c.name));
        const QStringList pages = pdfPages(pdf);
        ASSERT_GE(pages.size(), 2);
        for (const QString& page : pages)
            EXPECT_EQ(countOf(page, QStringLiteral("Compañía Andina de Nómina S.A.S.")), 1);
        const QString images = qvreport::popplerOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        // pdfimages lists a picture again for each page that draws it, so three pages with a logo
        // give five lines, less two for the heading. The logo has no alpha channel that would add
        // mask rows.
        const int imageRows = static_cast<int>(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) - 2;  // two heading lines
        EXPECT_EQ(imageRows, c.shown ? static_cast<int>(pages.size()) : 0) << images.toStdString();
    }
}

TEST(ErrorReport, EmptyListsPrintHeaderAndFooterOnly) {
    ErrorReportFixture fx;
    // The logo is removed so that the header consists of text alone.
    fx.company.setBytes(0, QStringLiteral("BMP_REPO"), {});
    const QStringList pages = pdfPages(fx.writePdf(QStringLiteral("error-report-empty")));
    // A report without rows still has one page, not zero.
    ASSERT_EQ(pages.size(), 1);
    const QString text = pages[0].simplified();
    for (const QString& s : {QStringLiteral("Compañía Andina de Nómina S.A.S."), QStringLiteral("NIT: 900.123.456-7"),
                             QStringLiteral("Reporte de Errores"), QStringLiteral("Página: 1"), QStringLiteral("QuorvaT: QNmPlimo"),
                             QStringLiteral("Usuario: ADMIN")})
        EXPECT_TRUE(text.contains(s)) << s.toStdString();
    // Nothing but the header and footer: take their texts away and nothing is left.
    static const QRegularExpression known(QStringLiteral(
        "Compañía Andina de Nómina S\\.A\\.S\\.|NIT: 900\\.123\\.456-7|Reporte de Errores|Página: 1|Fecha: \\S+|Hora: \\S+|"
        "QuorvaT: QNmPlimo|Usuario: ADMIN|QuorvaT - Gestión Humana y Nómina|Quorvat Software"));
    // simplified() turns line breaks and runs of blanks into single blanks, so the patterns match
    // whatever the spacing. The date and hour change from run to run and are matched by shape;
    // anything left after the removal is text that should not be there.
    EXPECT_EQ(QString(text).remove(known).simplified(), QString());
}

TEST(ErrorReport, FirstPageLooksLikeAReport) {
    ErrorReportFixture fx;
    // Row 7 repeats a sentence four times so that it wraps, which puts one tall row among the
    // single-line ones.
    for (int i = 1; i <= 70; ++i)
        fx.errors.appendRow({i == 7 ? QStringLiteral("Mensaje largo que ocupa varias líneas: ") + QStringLiteral("el servidor de aplicaciones devolvió un error al abrir el proveedor de datos. ").repeated(4)
                                    : errorText(i)});
    for (int i = 1; i <= 5; ++i)
        qvreport::addLogRow(fx.log, QStringLiteral("[Firedac] Registro %1 del log de errores de la base de datos").arg(i));
    const QString pdf = fx.writePdf(QStringLiteral("error-report-look"));
    const QString prefix = qvreport::artefactDir() + QStringLiteral("/error-report-look");
    // With -singlefile, pdftoppm adds no page number to the name, so the result is exactly prefix
    // plus ".png".
    qvreport::popplerOutput(QStringLiteral("pdftoppm"),
                            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"), QStringLiteral("1"),
                             QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, prefix});
    const QString png = prefix + QStringLiteral(".png");
    std::cout << "[ artefact ] " << png.toStdString() << std::endl;
    ASSERT_TRUE(QFileInfo::exists(png));
    const QImage image(png);
    // A letter page is 8.5 by 11 inches, which at 60 dots per inch makes 510 by 660 pixels.
    ASSERT_EQ(image.size(), QSize(510, 660));
    // Shaded odd rows: some pixels of the list area carry the grey of the layout.
    int grey = 0;
    // Looks down one column of pixels in the middle of the page, from y 165 to 494, which leaves
    // out the header and footer.
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        grey += image.pixelColor(image.width() / 2, y) == QColor(233, 233, 233) ? 1 : 0;
    EXPECT_GT(grey, 20);
}
