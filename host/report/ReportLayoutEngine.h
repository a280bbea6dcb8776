#pragma once

#include "report/PreparedReport.h"
#include "report/ReportText.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPdfWriter>
#include <QTextOption>
#include <memory>
#include <vector>

class QTextLayout;

namespace rpt {

class Report;
class ReportBand;
class ReportData;
struct TextCell;
struct ImageCell;

/// The layout pass of Report::prepare(): measures every cell on the PDF device's metrics,
/// grows and shifts cells, and places rows on pages, splitting a row that does not fit at
/// a line boundary. Internal to the report engine.
class ReportLayoutEngine {
public:
    explicit ReportLayoutEngine(Report& report);
    ~ReportLayoutEngine();

    /// One pass; `totalPages` is what [TOTALPAGES#] prints (0 when not known yet).
    std::shared_ptr<PreparedReport> run(int totalPages);
    /// Whether any cell prints [TOTALPAGES#] (then a second pass is needed).
    bool usesTotalPages() const;

private:
    struct CompiledCell {
        const TextCell* cell = nullptr;
        std::vector<TemplatePart> parts;
        QFont font;
        QTextOption option;
        QRectF rect;        // dots, band coordinates
        double pad = 0;
        QString fixedText;  // caption cells
        bool fixed = false;
    };
    struct CompiledImage {
        const ImageCell* image = nullptr;
        QRectF rect;
        QByteArray lastBytes;
        QImage lastImage;
        bool decoded = false;
    };
    struct CompiledBand {
        const ReportBand* band = nullptr;
        std::vector<CompiledCell> cells;
        std::vector<CompiledImage> images;
        ReportData* data = nullptr;
        double height = 0;
        bool stretch = false;
        bool allowSplit = false;
        bool empty = true;
    };
    struct LaidCell {
        QRectF rect;
        std::shared_ptr<QTextLayout> layout;
        QPointF textOffset;
        QColor fill;
        double pad = 0;
        bool clip = false;
    };
    struct LaidImage {
        QRectF rect;
        QImage image;
    };
    struct LaidBand {
        double height = 0;
        std::vector<LaidCell> cells;
        std::vector<LaidImage> images;
    };
    struct Progress {
        std::vector<int> nextLine;
        std::vector<bool> imageDone;
    };

    CompiledBand compile(const ReportBand& band);
    CompiledBand compileCaptions(const ReportBand& band);
    CompiledCell compileCell(const TextCell& cell);
    QString expand(const std::vector<TemplatePart>& parts);
    QString variable(const QString& name);
    QImage imageFor(CompiledImage& image);
    // A band in its own coordinates: cells laid out and grown, what lies under a grown cell
    // pushed down, images fitted; placeRow() puts it on a page.
    LaidBand layoutBand(CompiledBand& band);
    // One cell's text laid out in its width; `height` is the cell's height after growing
    // (a stretching cell grows to its text). The rectangle is set by place().
    LaidCell layoutCell(const CompiledCell& cell, bool oddLine, double& height);
    // Sets the cells' and images' rectangles from their shifts (`shift`: the cells, then the
    // images) and the band's height; a band that does not stretch clips what passes it.
    void place(CompiledBand& band, const std::vector<double>& heights, const std::vector<double>& shift, LaidBand& out);

    void newPage();
    void placeWhole(const LaidBand& band, double pageY, double maxHeight);
    void placeRow(const LaidBand& band, bool allowSplit);
    void placeFragment(const LaidBand& band, Progress& progress, double from, double to, double pageY,
                       bool last, const QRectF& clip);

    Report& mReport;
    QBuffer mMetricsBuffer;
    std::unique_ptr<QPdfWriter> mMetrics;
    QString mDateText;
    QString mTimeText;
    CompiledBand mHeader;
    CompiledBand mFooter;
    std::vector<CompiledBand> mMasters;

    // State of one pass.
    std::shared_ptr<PreparedReport> mOut;
    int mTotalPages = 0;
    int mPageNo = 0;
    int mLineNo = 0;
    double mBodyTop = 0;
    double mBodyBottom = 0;
    double mCursor = 0;
    int mRowsOnPage = 0;
    const LaidBand* mCaption = nullptr;
};

} // namespace rpt
