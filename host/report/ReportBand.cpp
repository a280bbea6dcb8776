/*
 * Appends cells, pictures and columns to a band; a column is kept twice, as its description for
 * the caption row and as the text cell that prints its field.
 */
#include "report/ReportBand.h"

namespace rpt {

TextCell& ReportBand::addText(const QRectF& rectMm, const QString& text, const ReportFont& font) {
    TextCell cell;
    cell.rect = rectMm;
    cell.text = text;
    cell.font = font;
    cells.push_back(cell);
    return cells.back();
}

ImageCell& ReportBand::addImage(const QRectF& rectMm, const QString& dataName, const QString& fieldName) {
    images.push_back(ImageCell{rectMm, dataName, fieldName, {}});
    return images.back();
}

TextCell& ReportBand::addColumn(const ReportColumn& column, const ReportFont& font) {
    // Only the earlier widths are summed, so after columns of 20 and 30 mm the next starts at 50.
    double left = 0;
    for (const ReportColumn& c : columns)
        left += c.widthMm;
    columns.push_back(column);
    TextCell& cell = addText(QRectF(left, 0, column.widthMm, heightMm),
                             QStringLiteral("[%1.\"%2\"]").arg(mDataName, column.fieldName), font);
    cell.alignment = (column.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    cell.stretch = true;
    stretch = true;
    return cell;
}

} // namespace rpt
