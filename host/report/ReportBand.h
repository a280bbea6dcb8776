#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>
#include <deque>
#include <vector>

namespace rpt {

/// The font family the engine prints with unless a cell names another.
inline const QString& defaultFontFamily() {
    static const QString family = QStringLiteral("DejaVu Sans");
    return family;
}

struct ReportFont {
    QString family = defaultFontFamily();
    double pointSize = 8;
    bool bold = false;
    bool italic = false;
};

/// A text cell ("memo"): its text holds literals, [VAR] variables and [Data."FIELD"]
/// fields, expanded for every page (header, footer) or row (master band).
struct TextCell {
    QRectF rect;           ///< mm, from the band's top-left corner (the page's left margin)
    QString text;
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool stretch = false;  ///< grows downward to fit its text (else the text is clipped)
    bool wordWrap = true;
    bool markup = false;   ///< "<b>" / "</b>" render bold
    QColor background;          ///< invalid: none
    QColor oddLineBackground;   ///< rows 1, 3, 5... of a master band; invalid: none
    double paddingMm = 0.5;
};

/// A picture from bytes (BMP, PNG or JPEG): a data link's blob field, or fixed bytes when
/// dataName is empty. Drawn centred, keeping its aspect ratio, scaled to fit the cell;
/// missing or undecodable bytes print nothing.
struct ImageCell {
    QRectF rect;           ///< mm, as TextCell::rect
    QString dataName;
    QString fieldName;
    QByteArray bytes;
};

/// A column of a master band: a stretching, splitting cell showing one field.
struct ReportColumn {
    QString fieldName;
    QString caption;       ///< when any column has one, a caption row heads the band on every page
    double widthMm = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

enum class BandKind { PageHeader, PageFooter, MasterData };

/// A band: a strip of cells the width of the printable area. Cells that stretch push the
/// cells below them (overlapping horizontally) down by as much as they grow.
class ReportBand {
public:
    explicit ReportBand(BandKind kind, QString dataName = {}) : mKind(kind), mDataName(std::move(dataName)) {}

    BandKind kind() const { return mKind; }
    /// The data link a master band walks (one printed row per data row).
    const QString& dataName() const { return mDataName; }

    double heightMm = 5;      ///< the band's height, and the least height of a row
    bool stretch = false;     ///< grows to fit its stretched cells
    bool allowSplit = false;  ///< master band: a row taller than the space left continues on the next page
    /// Master band: at most this many of its rows start on one page (0: as many as fit), so
    /// a listing keeps the same rows per page however its rows grow.
    int rowsPerPage = 0;

    /// Cells and pictures; references stay valid while the band lives.
    std::deque<TextCell> cells;
    std::deque<ImageCell> images;
    std::vector<ReportColumn> columns;
    ReportFont captionFont{defaultFontFamily(), 8, true, false};

    TextCell& addText(const QRectF& rectMm, const QString& text, const ReportFont& font = {});
    ImageCell& addImage(const QRectF& rectMm, const QString& dataName, const QString& fieldName);
    /// Appends a column right of the previous ones: a cell "[<dataName>."<field>"]" of the
    /// band's height (set heightMm first), stretching, vertically centred; the band
    /// stretches too. Returns the cell to style further.
    TextCell& addColumn(const ReportColumn& column, const ReportFont& font = {});

private:
    BandKind mKind;
    QString mDataName;
};

} // namespace rpt
