/*
 * Holds pages as lists of fills, pictures and laid-out text lines, and replays them on whatever
 * painter it is given. The PDF, printer and image paths each prepare a device and a scale, then go
 * through paintPage; writePdf saves what pdfBytes made. Text is never laid out again, so lines
 * break at the same places on every device.
 */
#include "report/PreparedReport.h"

#include "runtime/AtomicFile.h"
#include "runtime/Exceptions.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextLayout>

namespace rpt {

PreparedReport::PreparedReport(QSizeF pageSizeMm, QString title)
    : mPageSizeMm(pageSizeMm), mTitle(std::move(title)) {}

QPageLayout PreparedReport::pageLayout(QSizeF sizeMm) {
    const bool landscape = sizeMm.width() > sizeMm.height();
    // The size is given upright and the orientation turns it: 279.4 x 215.9 becomes 215.9 x 279.4
    // plus Landscape. A square page counts as portrait.
    const QSizeF portrait = landscape ? sizeMm.transposed() : sizeMm;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

PreparedReport::Page& PreparedReport::appendPage() {
    mPages.emplace_back();
    // The reference holds only until the next appendPage, which may move the vector's pages.
    return mPages.back();
}

void PreparedReport::paintPage(QPainter& painter, int index) const {
    const Page& p = page(index);
    painter.save();
    painter.setPen(Qt::NoPen);
    for (const FillItem& f : p.fills)
        painter.fillRect(f.rect, f.color);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const ImageItem& img : p.images)
        painter.drawImage(img.rect, img.image);
    painter.setPen(Qt::black);
    for (const TextItem& t : p.texts) {
        if (!t.layout)
            continue;
        const bool clipped = t.clip.isValid();
        if (clipped) {
            painter.save();
            // Intersecting keeps any clip the caller set; the save and restore around each clipped
            // text stop its clip from reaching the next one.
            painter.setClipRect(t.clip, Qt::IntersectClip);
        }
        for (int i = t.firstLine; i < t.firstLine + t.lineCount; ++i)
            t.layout->lineAt(i).draw(&painter, t.offset);
        if (clipped)
            painter.restore();
    }
    painter.restore();
}

QImage PreparedReport::renderPage(int index, double dpi) const {
    const QSize size(qRound(mPageSizeMm.width() / 25.4 * dpi), qRound(mPageSizeMm.height() / 25.4 * dpi));
    QImage image(size, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Maps page dots to pixels: at 96 dpi the factor is 96 / 1200 = 0.08, and a letter page gives
    // an image of 816 x 1056.
    painter.scale(dpi / kDotsPerInch, dpi / kDotsPerInch);
    paintPage(painter, index);
    return image;
}

QByteArray PreparedReport::pdfBytes() const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter, then the writer, so the document is complete before
        // the buffer is read.
        QPdfWriter writer(&buffer);
        writer.setResolution(static_cast<int>(kDotsPerInch));
        writer.setTitle(mTitle);
        writer.setCreator(QStringLiteral("QuorvaT"));
        writer.setPageLayout(pageLayout(mPageSizeMm));
        QPainter painter(&writer);
        for (int i = 0; i < pageCount(); ++i) {
            // The writer starts with a page open, so a new one is needed only between pages.
            if (i > 0)
                writer.newPage();
            paintPage(painter, i);
        }
    }
    return buffer.data();
}

void PreparedReport::writePdf(const QString& path) const {
    const QByteArray bytes = pdfBytes();
    rt::AtomicFile file(path);
    file.write(bytes);
    file.commit();
}

void PreparedReport::print(QPrinter& printer, int fromPage, int toPage) const {
    if (fromPage <= 0)
        fromPage = 1;
    if (toPage <= 0 || toPage > pageCount())
        toPage = pageCount();
    // Puts the origin at the paper's corner, as the stored positions already include the margins.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        throw rt::EInOutError(QStringLiteral("Printer selected is not valid"));
    const double scale = printer.resolution() / kDotsPerInch;
    painter.scale(scale, scale);
    for (int i = fromPage; i <= toPage; ++i) {
        if (i > fromPage)
            printer.newPage();
        paintPage(painter, i - 1);
    }
}

} // namespace rpt
