/*
 * Runs poppler's command-line tools on PDFs and builds the data from which the error report is
 * made, so tests can check the printed result. writePdf calls prepare, which creates a new Report,
 * lets build bind the fixture's data sets to it and returns the finished pages. The binding is by
 * address and the variable callback captures the fixture, so the fixture must stay alive and in
 * place while its report is in use.
 */
#include "PdfTools.h"

#include "report/ErrorReportLayout.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <stdexcept>

namespace qvreport {

QString popplerOutput(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    // A tool that cannot be started ends here too, since waitForFinished then returns false. The
    // limit is 120000 ms, two minutes.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError())).toStdString());
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList pdfPages(const QString& pdfPath) {
    QStringList pages = popplerOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    // pdftotext closes each page with a form feed, so "a\fb\f" splits into three pieces for two
    // pages. Dropping one blank piece keeps the page count right.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString pdfRawText(const QString& pdfPath) {
    return popplerOutput(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")});
}

QString artefactDir() {
    const QString dir = QStringLiteral(QV_REPORT_ARTEFACTS);
    QDir().mkpath(dir);
    return dir;
}

int countOf(const QString& haystack, const QString& needle) {
    int n = 0;
    // The search goes on after the match, so "aa" occurs once in "aaa". needle must not be empty,
    // or the position would not advance.
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.size()))
        ++n;
    return n;
}

QByteArray logoBytes(const char* format) {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(20, 70, 140));
    {
        // The inner block destroys the painter, which ends the painting before the image is saved.
        QPainter p(&image);
        p.setBrush(QColor(240, 180, 30));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(100, 100), 70, 70);
        p.setPen(Qt::white);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(70);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(160, 40, 160, 120), Qt::AlignCenter, QStringLiteral("QV"));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw std::runtime_error(std::string("cannot encode a ") + format + " logo");
    return bytes;
}

void addLogRow(rpt::MemoryReportData& log, const QString& text) {
    log.appendRow({QStringLiteral("1"), QStringLiteral("4711"), QStringLiteral("ADMIN   "), QStringLiteral("QNmPlimo"),
                   QStringLiteral("15/03/2024"), QStringLiteral("1"), text});
}

ErrorReportFixture::ErrorReportFixture() {
    const int row = company.appendRow({QStringLiteral("Compañía Andina de Nómina S.A.S."), QStringLiteral("900.123.456-7"),
                                       QStringLiteral("169"), QString()});
    // The picture is stored as bytes next to the row's text values, where BMP_REPO was left empty.
    company.setBytes(row, QStringLiteral("BMP_REPO"), logoBytes("PNG"));
}

void ErrorReportFixture::build(rpt::Report& r) {
    rpt::buildErrorReport(r);
    r.setData(rpt::kErrorListLink, &errors);
    r.setData(rpt::kErrorLogLink, &log);
    r.setData(rpt::kCompanyLink, &company);
    // The title is taken now, while the callback below reads the members when a variable is asked
    // for.
    r.setTitle(gStTituloRpt);
    // The library module's answer to the report's variables.
    r.setValueRequest([this](const QString& name) -> rt::Variant {
        if (name == QLatin1String("gStCodUsua"))
            return gStCodUsua;
        if (name == QLatin1String("gStNomProg"))
            return gStCodProg;
        // A title of one blank counts as no title and gives the default; an empty string is
        // returned as it is.
        if (name == QLatin1String("gStTituloReporte"))
            return gStTituloRpt == QLatin1String(" ") ? QStringLiteral("Reporte Errores") : gStTituloRpt;
        if (name == QLatin1String("gStRptDefinicion"))
            return gStRptDefinicion;
        // An empty Variant means "not answered", which leaves the name to the engine.
        return rt::Variant();
    });
}

std::shared_ptr<rpt::PreparedReport> ErrorReportFixture::prepare() {
    // The report is kept in the member so that a test can prepare it again after writePdf.
    report = std::make_unique<rpt::Report>();
    build(*report);
    return report->prepare();
}

QString ErrorReportFixture::writePdf(const QString& name) {
    const QString path = artefactDir() + QLatin1Char('/') + name + QStringLiteral(".pdf");
    prepare()->writePdf(path);
    return path;
}

} // namespace qvreport
