/*
 * Lays out the parts that reports share and assembles the error report from them. buildReportFrame
 * sets the page, declares the variables and fills header and footer; addTableBand and addListBand
 * then add data bands whose widths depend on that page. The bracketed names in the texts are
 * placeholders, among them the variables declared here.
 */
#include "report/ErrorReportLayout.h"

#include "report/Report.h"
#include "report/ReportText.h"

namespace rpt {

namespace {

// Shading of odd rows, as the layout stores it (Windows BGR): 233, 233, 233.
constexpr int kOddLineColor = 15329769;

ReportFont font(double points, bool bold, bool italic = false) {
    return ReportFont{defaultFontFamily(), points, bold, italic};
}

void addListBand(Report& report, const QString& link) {
    ReportBand& band = report.addMasterBand(link);
    band.heightMm = 5;
    band.allowSplit = true;
    TextCell& cell = band.addColumn(ReportColumn{QStringLiteral("TXT_ERRO"), {}, report.page().printableWidthMm(), Qt::AlignLeft},
                                    font(8, false));
    // Markup is switched on for the list texts only; table cells leave it as it is by default.
    cell.markup = true;
    cell.oddLineBackground = colorFromBgr(kOddLineColor);
}

} // namespace

// `fields` and `columns` run in parallel, so `fields` needs at least as many entries as `columns`.
// The band is returned so that the caller can go on setting it up, as the balance does with
// rowsPerPage.
ReportBand& addTableBand(Report& report, const QString& link, const QStringList& fields,
                         const std::vector<TableColumn>& columns, bool captions, bool bold) {
    // Odd rows are shaded as the error report's are.
    ReportBand& band = report.addMasterBand(link);
    band.heightMm = 4;
    const ReportFont font{defaultFontFamily(), 8, bold, false};
    for (size_t i = 0; i < columns.size(); ++i) {
        const TableColumn& c = columns[i];
        TextCell& cell = band.addColumn(
            ReportColumn{fields[qsizetype(i)], captions ? QString::fromUtf8(c.caption) : QString(), c.widthMm, c.align}, font);
        // Shading goes with captions: a band without them, such as the balance's totals row, stays
        // plain.
        if (captions) cell.oddLineBackground = colorFromBgr(kOddLineColor);
    }
    return band;
}

void buildReportFrame(Report& report) {
    PageSetup& page = report.page();
    page.sizeMm = QSizeF(215.9, 279.4);
    page.marginsMm = QMarginsF(10, 10, 10, 10);
    // Read only after size and margins are set: 215.9 - 10 - 10.
    const double width = page.printableWidthMm();  // 195.9

    const QString globals = QStringLiteral(" Globales");
    for (const char* name : {"gStCodUsua", "gStDateFormat", "gStNomProg", "gStRptDefinicion", "gStTituloReporte"})
        report.addVariable(globals, QString::fromLatin1(name));
    report.addVariable(QStringLiteral(" Reporte"), QStringLiteral("gSmCodEmpr"));

    ReportBand& header = report.pageHeader();
    header.heightMm = 25;
    header.stretch = true;
    header.addImage(QRectF(0, 0, 40, 25), kCompanyLink, QStringLiteral("BMP_REPO"));
    const double textLeft = 42;
    // Leaves 42 mm on each side, 40 for the logo or the page stamp and 2 of gap: 195.9 - 84 =
    // 111.9 mm of text.
    const double textWidth = width - textLeft - 42;
    header.addText(QRectF(textLeft, 0, textWidth, 5), QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"), font(10, true)).stretch = true;
    header.addText(QRectF(textLeft, 5, textWidth, 4), QStringLiteral("NIT: [QryGnEmpre.\"NIT_EMPR\"]"), font(8, true)).stretch = true;
    header.addText(QRectF(textLeft, 9, textWidth, 4), QStringLiteral("[gStTituloReporte]"), font(8, true)).stretch = true;
    header.addText(QRectF(textLeft, 13, textWidth, 4), QStringLiteral("[gStRptDefinicion]"), font(8, true)).stretch = true;
    TextCell& stamp = header.addText(QRectF(width - 40, 0, 40, 25),
                                     QStringLiteral("Página: [PAGE#]\nFecha: [DATE]\nHora: [TIME]"), font(6, true));
    stamp.alignment = Qt::AlignRight | Qt::AlignVCenter;

    ReportBand& footer = report.pageFooter();
    footer.heightMm = 4;
    auto footerCell = [&](double left, double cellWidth, const QString& text, const ReportFont& f, Qt::Alignment align) {
        TextCell& cell = footer.addText(QRectF(left, 0, cellWidth, 4), text, f);
        cell.alignment = align | Qt::AlignVCenter;
        // The footer is one 4 mm line, so long text must not wrap onto a second.
        cell.wordWrap = false;
    };
    footerCell(0, 40, QStringLiteral("QuorvaT: [gStNomProg]"), font(8, false), Qt::AlignRight);
    footerCell(44, 46, QStringLiteral("Usuario: [gStCodUsua]"), font(8, false), Qt::AlignLeft);
    footerCell(90, 66, kReportCredit, font(8, false), Qt::AlignLeft);
    footerCell(width - 40, 40, kReportMaker, font(8, false, true), Qt::AlignRight);
}

// The frame goes first because the list bands take their full width from its page. Errors and log
// get separate bands with the same layout, told apart by their links.
void buildErrorReport(Report& report) {
    buildReportFrame(report);
    addListBand(report, kErrorListLink);
    addListBand(report, kErrorLogLink);
}

} // namespace rpt
