#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

class QPageLayout;
class QPainter;
class QPrinter;
class QTextLayout;

namespace rpt {

/// The pages of a prepared report, laid out once on the PDF device's metrics
/// (kDotsPerInch) and painted as often as wanted: to a PDF file, a printer or an image.
/// Independent of the report and its data links once prepared.
class PreparedReport {
public:
    static constexpr double kDotsPerInch = 1200;
    static double mmToDots(double mm) { return mm / 25.4 * kDotsPerInch; }

    /// Lines [firstLine, firstLine + lineCount) of a laid-out text, drawn at `offset`
    /// (the layout's own line positions are added to it); clipped when `clip` is valid.
    struct TextItem {
        std::shared_ptr<const QTextLayout> layout;
        int firstLine = 0;
        int lineCount = 0;
        QPointF offset;
        QRectF clip;
    };
    struct FillItem {
        QRectF rect;
        QColor color;
    };
    struct ImageItem {
        QRectF rect;
        QImage image;
    };
    /// Everything on one page, in dots from the page's top-left corner; painted fills
    /// first, then pictures, then texts.
    struct Page {
        std::vector<FillItem> fills;
        std::vector<ImageItem> images;
        std::vector<TextItem> texts;
    };

    PreparedReport(QSizeF pageSizeMm, QString title);

    /// The paper of a page of `sizeMm` (landscape when wider than tall), without margins:
    /// the engine draws its own.
    static QPageLayout pageLayout(QSizeF sizeMm);

    int pageCount() const { return static_cast<int>(mPages.size()); }
    const Page& page(int index) const { return mPages.at(static_cast<size_t>(index)); }
    QSizeF pageSizeMm() const { return mPageSizeMm; }
    const QString& title() const { return mTitle; }

    /// Paints a page with the painter in dots (scale it first for another resolution).
    void paintPage(QPainter& painter, int index) const;
    /// The page as an image at `dpi`, on white.
    QImage renderPage(int index, double dpi) const;
    /// The PDF document as bytes.
    QByteArray pdfBytes() const;
    /// Writes the PDF file through a temporary file renamed over `path` when complete.
    /// Raises rt::EInOutError (naming the file, with the OS reason) when it cannot be
    /// written; an earlier file at `path` is then left as it was.
    void writePdf(const QString& path) const;
    /// Prints pages `fromPage`..`toPage` (1-based; 0, 0 for all) on a printer set up by the
    /// caller; the pages are scaled to the printer's resolution from the paper's corner.
    void print(QPrinter& printer, int fromPage = 0, int toPage = 0) const;

    // Building (the layout pass).
    Page& appendPage();
    Page& lastPage() { return mPages.back(); }

private:
    QSizeF mPageSizeMm;
    QString mTitle;
    std::vector<Page> mPages;
};

} // namespace rpt
