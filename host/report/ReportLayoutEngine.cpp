/*
 * Turns a report into laid-out pages in two stages: the constructor compiles the bands once into
 * dots, fonts and parsed templates, and run() then walks the data links and fills pages, as often
 * as it is called. For each row, layoutBand() measures cells and resolves their shifts, and
 * placeRow() distributes the result over pages through placeFragment(). The cursor, body limits,
 * counters and repeated caption are members shared by these steps, so newPage() must run before
 * rows are placed. Compiled bands point into the report, whose bands must therefore stay in place
 * while the engine lives.
 */
#include "report/ReportLayoutEngine.h"

#include "report/Report.h"
#include "report/ReportData.h"

#include "runtime/DateTime.h"
#include "runtime/Regional.h"

#include <QPageLayout>
#include <QTextLayout>
#include <algorithm>
#include <limits>

namespace rpt {

namespace {

// Slack for rounding in the millimetre conversion: boxes that merely touch count as stacked rather
// than overlapping, and a row that exactly fills the page still fits.
constexpr double kEps = 0.01;        // dots
constexpr double kTabStopMm = 10;
// A header or footer may take at most this share of the printable height, so the body
// always has room for rows (a longer header is clipped).
constexpr double kMaxEdgeBandShare = 0.4;
// Pictures are kept at no more than this resolution of their cell.
constexpr double kImageDpi = 300;

double dots(double mm) { return PreparedReport::mmToDots(mm); }

QRectF dotsRect(const QRectF& mm) { return QRectF(dots(mm.x()), dots(mm.y()), dots(mm.width()), dots(mm.height())); }

// The layout numbers its lines from its own origin; adding the cell's text offset gives band
// coordinates, the ones in which rows are cut.
double lineTop(const QTextLayout& layout, int i, const QPointF& offset) {
    return offset.y() + layout.lineAt(i).y();
}

double lineBottom(const QTextLayout& layout, int i, const QPointF& offset) {
    const QTextLine line = layout.lineAt(i);
    return offset.y() + line.y() + line.height();
}

// How far each box moves down: a box that grew pushes every box wholly under it that it
// overlaps sideways, as far as it grew and was itself pushed.
std::vector<double> pushDown(const std::vector<QRectF>& boxes, const std::vector<double>& growth) {
    // Boxes are taken from the top down, so what pushes a box has been pushed already.
    std::vector<size_t> order(boxes.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].top() < boxes[b].top(); });
    std::vector<double> shift(boxes.size(), 0.0);
    for (size_t oi = 0; oi < order.size(); ++oi) {
        const size_t k = order[oi];
        const QRectF& r = boxes[k];
        // The tests use the original rectangles, and the largest push wins, not the sum. Example:
        // A (0 to 10) grows by 4, B (10 to 20) below it grows by 3, C starts at 20 under both. B
        // moves by 4; C is pushed 4 by A but 4 + 3 = 7 by B, so it moves by 7.
        for (size_t oj = 0; oj < oi; ++oj) {
            const size_t d = order[oj];
            const QRectF& above = boxes[d];
            if (above.bottom() <= r.top() + kEps && above.left() < r.right() - kEps && r.left() < above.right() - kEps)
                shift[k] = std::max(shift[k], shift[d] + growth[d]);
        }
    }
    return shift;
}

} // namespace

ReportLayoutEngine::ReportLayoutEngine(Report& report) : mReport(report) {
    // Text is measured on the PDF device itself, so what is laid out is what prints.
    mMetricsBuffer.open(QIODevice::WriteOnly);
    // The writer needs an open device, so the buffer is opened first. With its resolution set to
    // the engine's dots, text measures and converted rectangles share one unit and can be compared
    // directly.
    mMetrics = std::make_unique<QPdfWriter>(&mMetricsBuffer);
    mMetrics->setResolution(static_cast<int>(PreparedReport::kDotsPerInch));
    mMetrics->setPageLayout(PreparedReport::pageLayout(report.page().sizeMm));

    // One clock reading serves both texts and every run(), so date and time cannot fall on
    // different sides of midnight, and the repeated passes for the page total print the same
    // values.
    const rt::TDateTime now = rt::Now();
    mDateText = rt::DateToStr(now);
    mTimeText = rt::FormatDateTime(rt::formatSettings().LongTimeFormat, now);

    mHeader = compile(report.mHeader);
    mFooter = compile(report.mFooter);
    for (const ReportBand& band : report.mMasters)
        mMasters.push_back(compile(band));
}

ReportLayoutEngine::~ReportLayoutEngine() = default;

ReportLayoutEngine::CompiledCell ReportLayoutEngine::compileCell(const TextCell& cell) {
    CompiledCell c;
    // Only the address is kept, so the cell must outlive the result. compileCaptions() passes a
    // temporary and therefore clears this pointer afterwards.
    c.cell = &cell;
    c.parts = parseTemplate(cell.text);
    c.font = QFont(cell.font.family);
    // Qt accepts only point sizes above zero, so anything else falls back to 8.
    c.font.setPointSizeF(cell.font.pointSize > 0 ? cell.font.pointSize : 8);
    c.font.setBold(cell.font.bold);
    c.font.setItalic(cell.font.italic);
    c.font.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: "fi" must come out of the PDF as two letters, not one glyph.
    c.font.setStyleStrategy(QFont::PreferNoShaping);
    // Qt aligns each line sideways within its width; the vertical part is left to layoutCell(),
    // which needs the finished text height for it.
    c.option.setAlignment(cell.alignment & Qt::AlignHorizontal_Mask);
    c.option.setWrapMode(cell.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    c.option.setTabStopDistance(dots(kTabStopMm));
    c.rect = dotsRect(cell.rect);
    c.pad = dots(std::max(0.0, cell.paddingMm));
    return c;
}

ReportLayoutEngine::CompiledBand ReportLayoutEngine::compile(const ReportBand& band) {
    CompiledBand b;
    b.band = &band;
    for (const TextCell& cell : band.cells)
        b.cells.push_back(compileCell(cell));
    for (const ImageCell& image : band.images) {
        CompiledImage ci;
        ci.image = &image;
        ci.rect = dotsRect(image.rect);
        b.images.push_back(std::move(ci));
    }
    b.height = dots(std::max(0.0, band.heightMm));
    b.stretch = band.stretch;
    b.allowSplit = band.allowSplit;
    b.empty = band.cells.empty() && band.images.empty();
    return b;
}

// Captions become fixed-text cells side by side, so one that contains brackets prints them as
// written instead of being expanded. The cells have no TextCell behind them, and layoutCell() then
// treats them as stretching and vertically centred.
ReportLayoutEngine::CompiledBand ReportLayoutEngine::compileCaptions(const ReportBand& band) {
    CompiledBand b;
    b.band = &band;
    b.height = dots(std::max(0.0, band.heightMm));
    b.stretch = true;
    double left = 0;
    bool any = false;
    for (const ReportColumn& column : band.columns) {
        TextCell proto;
        proto.rect = QRectF(left, 0, column.widthMm, band.heightMm);
        proto.font = band.captionFont;
        proto.alignment = (column.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        proto.stretch = true;
        CompiledCell c = compileCell(proto);
        c.cell = nullptr;
        c.fixed = true;
        c.fixedText = column.caption;
        b.cells.push_back(std::move(c));
        left += column.widthMm;
        // One non-blank caption is enough for the row; if all are blank the band is marked empty
        // and run() prints no caption row.
        any = any || !column.caption.isEmpty();
    }
    b.empty = !any;
    return b;
}

// Reads the compiled templates, so the answer is the same before and after run(). Case is ignored
// as in variable(), so [totalpages#] also makes Report::prepare() repeat the layout.
bool ReportLayoutEngine::usesTotalPages() const {
    auto bandUses = [](const CompiledBand& b) {
        for (const CompiledCell& c : b.cells)
            for (const TemplatePart& p : c.parts)
                if (p.kind == TemplatePart::Kind::Variable && p.text.compare(QLatin1String("TOTALPAGES#"), Qt::CaseInsensitive) == 0)
                    return true;
        return false;
    };
    if (bandUses(mHeader) || bandUses(mFooter))
        return true;
    return std::any_of(mMasters.begin(), mMasters.end(), bandUses);
}

// The order of the tests is the precedence: the three counters cannot be overridden by the event,
// while DATE and TIME can. The event and the declared variables get the name as written, so a
// declared name must match in case although the built-in ones need not.
QString ReportLayoutEngine::variable(const QString& name) {
    const QString key = name.toUpper();
    if (key == QLatin1String("PAGE#"))
        return QString::number(mPageNo);
    if (key == QLatin1String("TOTALPAGES#"))
        return QString::number(mTotalPages);
    if (key == QLatin1String("LINE#"))
        return QString::number(mLineNo);
    if (mReport.mValueRequest) {
        const rt::Variant value = mReport.mValueRequest(name);
        if (!value.IsEmpty())
            return rt::VarToStr(value);
    }
    if (key == QLatin1String("DATE"))
        return mDateText;
    if (key == QLatin1String("TIME"))
        return mTimeText;
    const auto declared = mReport.mVariables.constFind(name);
    if (declared != mReport.mVariables.constEnd())
        return rt::VarToStr(declared->value);
    return {};
}

QString ReportLayoutEngine::expand(const std::vector<TemplatePart>& parts) {
    QString out;
    for (const TemplatePart& p : parts) {
        switch (p.kind) {
        case TemplatePart::Kind::Literal:
            out += p.text;
            break;
        case TemplatePart::Kind::Variable:
            out += variable(p.text);
            break;
        case TemplatePart::Kind::Field: {
            // The link is read at the row it stands on now. Headers and footers are expanded when
            // newPage() opens their page, so both show the row current at that moment; at the end
            // of the data the field adds nothing.
            ReportData* data = mReport.data(p.dataName);
            if (data && !data->Eof())
                out += data->fieldText(p.fieldName);
            break;
        }
        }
    }
    return out;
}

QImage ReportLayoutEngine::imageFor(CompiledImage& ci) {
    QByteArray bytes = ci.image->bytes;
    if (!ci.image->dataName.isEmpty()) {
        ReportData* data = mReport.data(ci.image->dataName);
        bytes = (data && !data->Eof()) ? data->fieldBytes(ci.image->fieldName) : QByteArray();
    }
    // A logo repeated on every row or page is decoded and scaled once, as long as its bytes stay
    // the same. A failed decode is remembered as well, as a null image, so bad bytes are not tried
    // again each time.
    if (ci.decoded && bytes == ci.lastBytes)
        return ci.lastImage;
    QImage image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    if (!image.isNull()) {
        // Pictures are only ever reduced. A cell 50.8 mm square is 2 inches, or 600 pixels, each
        // way; a 1200 by 600 picture is scaled to 600 by 300 for it, while a 100 by 100 one keeps
        // its pixels.
        const QSize most(qRound(ci.rect.width() / PreparedReport::kDotsPerInch * kImageDpi),
                         qRound(ci.rect.height() / PreparedReport::kDotsPerInch * kImageDpi));
        if (most.isValid() && (image.width() > most.width() || image.height() > most.height()))
            image = image.scaled(most, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    ci.lastBytes = bytes;
    ci.lastImage = image;
    ci.decoded = true;
    return image;
}

// Measures one cell without deciding where it goes: the returned rectangle stays unset and the
// height comes back separately, because the position depends on how much the cells above grow.
// place() completes the result.
ReportLayoutEngine::LaidCell ReportLayoutEngine::layoutCell(const CompiledCell& c, bool oddLine, double& height) {
    LaidCell lc;
    const bool markup = c.cell && c.cell->markup;
    const QString text = sanitizeControls(c.fixed ? c.fixedText : expand(c.parts));
    // Padding can exceed a narrow cell's width; the floor of one dot keeps the line width
    // positive.
    const double innerWidth = std::max(1.0, c.rect.width() - 2 * c.pad);
    double textHeight = 0;
    if (!text.isEmpty()) {
        MarkedText marked = markup ? parseBoldMarkup(text) : MarkedText{text, {}};
        auto layout = std::make_shared<QTextLayout>(marked.plain, c.font, mMetrics.get());
        layout->setTextOption(c.option);
        if (!marked.boldRuns.empty()) {
            QList<QTextLayout::FormatRange> formats;
            for (const auto& [start, length] : marked.boldRuns) {
                QTextLayout::FormatRange r;
                r.start = start;
                r.length = length;
                r.format.setFontWeight(QFont::Bold);
                formats.append(r);
            }
            layout->setFormats(formats);
        }
        layout->beginLayout();
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            // The width decides where the line breaks, so it must be set before the height is read
            // and the next line is created. textHeight is both the top of this line and the
            // running total.
            line.setLineWidth(innerWidth);
            line.setPosition(QPointF(0, textHeight));
            textHeight += line.height();
        }
        layout->endLayout();
        lc.layout = std::move(layout);
    }
    const bool grows = c.cell ? c.cell->stretch : true;
    height = grows ? std::max(c.rect.height(), textHeight + 2 * c.pad) : c.rect.height();
    lc.clip = !grows;

    double dy = c.pad;
    // Space left between the paddings. With height 40, padding 2 and text 20, room is 16, so
    // centred text starts at 2 + 8 = 10 and bottom-aligned text at 18. Text too tall for a fixed
    // cell gives a negative room and starts at the top padding, so its end is what gets clipped.
    const double room = height - 2 * c.pad - textHeight;
    const Qt::Alignment valign = c.cell ? (c.cell->alignment & Qt::AlignVertical_Mask) : Qt::AlignVCenter;
    if (room > 0) {
        if (valign & Qt::AlignVCenter)
            dy += room / 2;
        else if (valign & Qt::AlignBottom)
            dy += room;
    }
    lc.textOffset = QPointF(c.rect.x() + c.pad, dy);  // y from the cell's top until it is placed
    lc.pad = c.pad;
    if (c.cell) {
        // Without a valid odd-row colour the cell keeps its ordinary background on odd rows too.
        if (oddLine && c.cell->oddLineBackground.isValid())
            lc.fill = c.cell->oddLineBackground;
        else
            lc.fill = c.cell->background;
    }
    return lc;
}

// Turns measured cells into band coordinates and settles the band's height. Both heights and shift
// are indexed by cell; the shifts of the pictures follow after the n cells.
void ReportLayoutEngine::place(CompiledBand& band, const std::vector<double>& heights, const std::vector<double>& shift,
                               LaidBand& out) {
    const size_t n = band.cells.size();
    double bottom = 0;
    for (size_t i = 0; i < n; ++i) {
        const QRectF& r = band.cells[i].rect;
        LaidCell& lc = out.cells[i];
        const double top = r.top() + shift[i];
        lc.rect = QRectF(r.left(), top, r.width(), heights[i]);
        // Up to here the offset counted from the cell's top. This addition makes it relative to
        // the band and must happen once per layout.
        lc.textOffset.setY(top + lc.textOffset.y());
        bottom = std::max(bottom, lc.rect.bottom());
    }
    for (size_t j = 0; j < band.images.size(); ++j) {
        CompiledImage& ci = band.images[j];
        const QImage image = imageFor(ci);
        const QRectF cell(ci.rect.left(), ci.rect.top() + shift[n + j], ci.rect.width(), ci.rect.height());
        bottom = std::max(bottom, cell.bottom());
        if (image.isNull() || image.width() <= 0 || image.height() <= 0)
            continue;
        // The smaller ratio makes both sides fit. A 400 by 100 picture in a 200 by 100 cell has
        // ratios 0.5 and 1, so it prints 200 by 50, centred with 25 free above and below.
        const double scale = std::min(cell.width() / image.width(), cell.height() / image.height());
        const QSizeF size(image.width() * scale, image.height() * scale);
        const QRectF fitted(cell.center().x() - size.width() / 2, cell.center().y() - size.height() / 2,
                            size.width(), size.height());
        out.images.push_back({fitted, image});
    }
    out.height = band.stretch ? std::max(band.height, bottom) : band.height;
    if (!band.stretch)
        for (LaidCell& lc : out.cells)
            if (lc.rect.bottom() > out.height + kEps) {
                // A band that does not stretch keeps its height, so a cell reaching past it is cut
                // at the edge. The clip flag is needed as well, since shortening the rectangle
                // alone would leave the text lines painting below it.
                lc.rect.setBottom(out.height);
                lc.clip = true;
            }
}

// Templates are expanded here, so the page number, mLineNo and the data row must be set
// beforehand. mLineNo also picks the odd-row colour; at zero, as for headers and captions, the row
// counts as even.
ReportLayoutEngine::LaidBand ReportLayoutEngine::layoutBand(CompiledBand& band) {
    const size_t n = band.cells.size();
    const bool oddLine = (mLineNo % 2) != 0;
    LaidBand out;
    out.cells.reserve(n);
    std::vector<double> heights(n);
    for (size_t i = 0; i < n; ++i)
        out.cells.push_back(layoutCell(band.cells[i], oddLine, heights[i]));

    // Cells first, then images: the order place() reads the shifts in.
    std::vector<QRectF> boxes;
    std::vector<double> growth;
    boxes.reserve(n + band.images.size());
    growth.reserve(n + band.images.size());
    for (size_t i = 0; i < n; ++i) {
        boxes.push_back(band.cells[i].rect);
        // Pushes depend on growth beyond the designed height, not on the height itself; pictures
        // are given zero growth because they are fitted into their cell.
        growth.push_back(heights[i] - band.cells[i].rect.height());
    }
    for (const CompiledImage& ci : band.images) {
        boxes.push_back(ci.rect);
        growth.push_back(0.0);
    }
    place(band, heights, pushDown(boxes, growth), out);
    return out;
}

// Prints the slice of a band between from and to, with from landing at pageY. What has already
// been printed is kept in progress, which the caller must pass unchanged from one slice of the
// same row to the next.
void ReportLayoutEngine::placeFragment(const LaidBand& band, Progress& progress, double from, double to,
                                       double pageY, bool last, const QRectF& clip) {
    PreparedReport::Page& page = mOut->lastPage();
    const double left = dots(mReport.mPage.marginsMm.left());
    // Moves band coordinates to the page: with from 300 and pageY 100, dy is -200, so a line at
    // 350 prints at 150.
    const double dy = pageY - from;
    // The last slice takes every remaining line, even one reaching below the band, so that no text
    // is held back for a slice that never comes.
    const double lineLimit = last ? std::numeric_limits<double>::infinity() : to + kEps;
    auto clipped = [&](QRectF r) { return clip.isValid() ? r.intersected(clip) : r; };

    for (size_t i = 0; i < band.cells.size(); ++i) {
        const LaidCell& lc = band.cells[i];
        const double top = std::max(lc.rect.top(), from);
        const double bottom = last ? lc.rect.bottom() : std::min(lc.rect.bottom(), to);
        if (lc.fill.isValid() && bottom > top) {
            const QRectF r = clipped(QRectF(left + lc.rect.left(), top + dy, lc.rect.width(), bottom - top));
            if (!r.isEmpty())
                page.fills.push_back({r, lc.fill});
        }
        if (!lc.layout)
            continue;
        // A reference, so the count carries over to the next slice. With line bottoms at 100, 200
        // and 300 and to at 250, the first two lines print and next stays at 2. A line is never
        // cut between slices, only moved on.
        int& next = progress.nextLine[i];
        const int first = next;
        while (next < lc.layout->lineCount() && lineBottom(*lc.layout, next, lc.textOffset) <= lineLimit)
            ++next;
        if (next == first)
            continue;
        PreparedReport::TextItem item;
        item.layout = lc.layout;
        item.firstLine = first;
        item.lineCount = next - first;
        item.offset = QPointF(left + lc.textOffset.x(), lc.textOffset.y() + dy);
        if (lc.clip)
            item.clip = clipped(QRectF(left + lc.rect.left(), top + dy, lc.rect.width(), std::max(0.0, bottom - top)));
        else if (clip.isValid())
            item.clip = clip;
        page.texts.push_back(std::move(item));
    }
    for (size_t j = 0; j < band.images.size(); ++j) {
        const LaidImage& img = band.images[j];
        // A picture belongs to the first slice that reaches its top edge, and the flag keeps later
        // slices from printing it again.
        if (progress.imageDone[j] || (!last && img.rect.top() >= to))
            continue;
        progress.imageDone[j] = true;
        const QRectF r(left + img.rect.left(), img.rect.top() + dy, img.rect.width(), img.rect.height());
        // Pictures print whole; only one wholly outside what is shown is left out.
        if (clip.isValid() && !clip.intersects(r))
            continue;
        page.images.push_back({r, img.image});
    }
}

// For bands that must stay on one page, such as headers, footers and captions: a single slice
// takes everything, and a band taller than maxHeight is clipped rather than continued. The clip
// spans the full page width, so it limits only the height.
void ReportLayoutEngine::placeWhole(const LaidBand& band, double pageY, double maxHeight) {
    Progress progress{std::vector<int>(band.cells.size(), 0), std::vector<bool>(band.images.size(), false)};
    const double width = dots(mReport.mPage.sizeMm.width());
    QRectF clip;
    if (band.height > maxHeight)
        clip = QRectF(0, pageY, width, maxHeight);
    placeFragment(band, progress, 0, band.height, pageY, true, clip);
}

void ReportLayoutEngine::newPage() {
    mOut->appendPage();
    ++mPageNo;
    const PageSetup& ps = mReport.mPage;
    const double top = dots(ps.marginsMm.top());
    const double bottom = dots(ps.sizeMm.height() - ps.marginsMm.bottom());
    // On the default page the printable height is 259.4 mm, so header and footer get at most
    // 103.76 mm each and at least 51.88 mm remain for the body.
    const double maxEdge = (bottom - top) * kMaxEdgeBandShare;
    const int savedLine = mLineNo;
    mLineNo = 0;
    double headerHeight = 0;
    double footerHeight = 0;
    if (!mHeader.empty) {
        const LaidBand header = layoutBand(mHeader);
        headerHeight = std::min(header.height, maxEdge);
        placeWhole(header, top, maxEdge);
    }
    if (!mFooter.empty) {
        const LaidBand footer = layoutBand(mFooter);
        footerHeight = std::min(footer.height, maxEdge);
        placeWhole(footer, bottom - footerHeight, maxEdge);
    }
    mLineNo = savedLine;
    mBodyTop = top + headerHeight;
    mBodyBottom = bottom - footerHeight;
    mCursor = mBodyTop;
    // The repeated caption is deliberately not counted as a row: placeRow() takes zero to mean
    // that another new page would offer no more room.
    mRowsOnPage = 0;
    if (mCaption) {
        placeWhole(*mCaption, mCursor, mBodyBottom - mCursor);
        // A caption taller than the body is clipped, and the cursor stops at the body's end
        // instead of passing it.
        mCursor += std::min(mCaption->height, mBodyBottom - mCursor);
    }
}

// Each turn of the loop either prints the rest of the row, moves it to a new page, or prints a
// slice and continues. progress outlives the page breaks, so lines already printed are skipped.
void ReportLayoutEngine::placeRow(const LaidBand& band, bool allowSplit) {
    Progress progress{std::vector<int>(band.cells.size(), 0), std::vector<bool>(band.images.size(), false)};
    double from = 0;
    for (;;) {
        const double avail = mBodyBottom - mCursor;
        const double remaining = band.height - from;
        if (remaining <= avail + kEps) {
            placeFragment(band, progress, from, band.height, mCursor, true, QRectF());
            mCursor += remaining;
            ++mRowsOnPage;
            return;
        }
        // A row that may not split is still split when it starts on an empty page, because moving
        // it again would repeat the same situation without end.
        const bool pageEmpty = mRowsOnPage == 0;
        if (!allowSplit && !pageEmpty) {
            newPage();
            continue;
        }
        double to = from + avail;
        bool fits = false;
        bool anyLeft = false;
        double firstBottom = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < band.cells.size(); ++i) {
            const LaidCell& lc = band.cells[i];
            // Cells without text or with all lines printed have no say in where the row is cut. If
            // none has lines left, only backgrounds and pictures remain and the cut falls at the
            // end of the page.
            if (!lc.layout || progress.nextLine[i] >= lc.layout->lineCount())
                continue;
            anyLeft = true;
            const double b = lineBottom(*lc.layout, progress.nextLine[i], lc.textOffset);
            firstBottom = std::min(firstBottom, b);
            fits = fits || b <= to + kEps;
        }
        QRectF clip;
        // With rows already on the page, a fresh one may have room for the line, so that is tried
        // before clipping.
        if (anyLeft && !fits) {
            if (!pageEmpty) {
                newPage();
                continue;
            }
            // Not even one line fits on an empty page: show the next line clipped rather
            // than lose it or loop.
            to = firstBottom;
            clip = QRectF(0, mCursor, dots(mReport.mPage.sizeMm.width()), avail);
        }
        placeFragment(band, progress, from, to, mCursor, false, clip);
        double next = to;
        for (size_t i = 0; i < band.cells.size(); ++i) {
            const LaidCell& lc = band.cells[i];
            if (lc.layout && progress.nextLine[i] < lc.layout->lineCount())
                next = std::min(next, lineTop(*lc.layout, progress.nextLine[i], lc.textOffset) - lc.pad);
        }
        // The next piece starts at the first unprinted line, less its cell's padding so the
        // line does not touch the edge of the page's body. Lines are counted per cell, so
        // none prints twice however the pieces overlap.
        from = std::max(from + kEps, next);
        ++mRowsOnPage;
        newPage();
    }
}

// All counters are reset and a new document is begun, so each pass starts from the same state;
// only totalPages differs between passes.
std::shared_ptr<PreparedReport> ReportLayoutEngine::run(int totalPages) {
    mOut = std::make_shared<PreparedReport>(mReport.mPage.sizeMm, mReport.mTitle);
    mTotalPages = totalPages;
    mPageNo = 0;
    mLineNo = 0;
    mCaption = nullptr;
    // Links are rewound before the first page opens, because its header and footer may already
    // read fields. That page is created even when no band has rows.
    for (ReportData* data : mReport.mData)
        if (data)
            data->First();
    newPage();
    for (CompiledBand& band : mMasters) {
        band.data = mReport.data(band.band->dataName());
        if (!band.data)
            continue;
        // Rewound again for each band: an earlier band over the same link has left it at its end.
        band.data->First();
        if (band.data->Eof())
            continue;
        CompiledBand captions = compileCaptions(*band.band);
        LaidBand captionRow;
        if (!captions.empty) {
            mLineNo = 0;
            captionRow = layoutBand(captions);
            const double rule = dots(0.2);
            LaidCell line;
            // The rule under the captions is a cell with a fill and no text. It is added after the
            // layout, so it lies inside the row's bottom edge and does not change the height.
            line.rect = QRectF(0, captionRow.height - rule, dots(mReport.mPage.printableWidthMm()), rule);
            line.fill = QColor(96, 96, 96);
            captionRow.cells.push_back(line);
            // newPage() prints the caption itself once mCaption is set, so the pointer is set
            // before the break here but after placeWhole() in the other branch; otherwise the
            // caption would be missing or depend on a later page.
            if (captionRow.height > mBodyBottom - mCursor && mRowsOnPage > 0) {
                mCaption = &captionRow;
                newPage();
            } else {
                placeWhole(captionRow, mCursor, mBodyBottom - mCursor);
                mCursor += captionRow.height;
                mCaption = &captionRow;
            }
        }
        int line = 1;
        const int perPage = band.band->rowsPerPage;
        int page = mPageNo, onPage = 0;  // rows of this band begun on the current page
        while (!band.data->Eof()) {
            mLineNo = line;
            // With rowsPerPage 3, the fourth row finds onPage at 3 and opens a page, where it
            // becomes row 1. Breaking before layoutBand() lets the row's [PAGE#] expand to the new
            // page's number.
            if (perPage > 0 && onPage >= perPage) {
                newPage();
                page = mPageNo;
                onPage = 0;
            }
            const LaidBand row = layoutBand(band);
            placeRow(row, band.allowSplit);
            // A row that went on to a new page (whole, or its end) counts on that one.
            if (mPageNo != page) {
                page = mPageNo;
                onPage = 1;
            } else {
                ++onPage;
            }
            band.data->Next();
            ++line;
        }
        // captionRow is local to this turn of the loop, so the pointer must be cleared before it
        // goes; this also keeps these captions off pages opened for the next band.
        mCaption = nullptr;
        mLineNo = 0;
    }
    auto out = std::move(mOut);
    mOut.reset();
    return out;
}

} // namespace rpt
