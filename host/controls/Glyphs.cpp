/*
 * Paints the button icons and the logo in code, at run time. Each icon function passes a drawing
 * routine to twoImage, which runs it once on a transparent 16-pixel square and derives the
 * disabled picture from the result, so the two states cannot differ in shape. The logo is drawn
 * directly at the requested size, and its text scales with the height.
 */
#include "Glyphs.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace controls {

namespace {

constexpr int kSize = 16;

QPixmap greyed(const QPixmap& src) {
    // This format stores colours not multiplied by alpha, so the grey of a half-transparent edge
    // pixel is computed from its true colour.
    QImage img = src.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Squeezes brightness into 128 to 213: black gives 128, white gives 128 + 85 = 213,
            // and the calendar's red (grey 95) gives 159. Halving the alpha then fades the shape
            // further.
            const int g = 128 + qGray(line[x]) / 3;
            line[x] = qRgba(g, g, g, qAlpha(line[x]) / 2);
        }
    }
    return QPixmap::fromImage(img);
}

QIcon twoImage(const std::function<void(QPainter&)>& draw) {
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    QIcon icon;
    icon.addPixmap(pm, QIcon::Normal);
    icon.addPixmap(greyed(pm), QIcon::Disabled);
    return icon;
}

} // namespace

QIcon calendarGlyph() {
    return twoImage([](QPainter& p) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        // Half-pixel coordinates centre the one-pixel outline on whole pixels, which keeps it
        // sharp under antialiasing.
        p.drawRect(QRectF(1.5, 2.5, 13, 12));
        p.fillRect(QRectF(2, 3, 12, 3), QColor(200, 40, 40));
        p.setPen(QColor(60, 60, 60));
        // Twelve dots stand for the days: x runs 3.5, 6.5, 9.5, 12.5 and y runs 8.5, 10.5, 12.5,
        // below the red band that ends at 6.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) p.drawPoint(QPointF(3.5 + c * 3, 8.5 + r * 2));
        p.fillRect(QRectF(4, 1, 1.5, 3), QColor(60, 60, 60));
        p.fillRect(QRectF(10.5, 1, 1.5, 3), QColor(60, 60, 60));
    });
}

QIcon errorsGlyph() {
    return twoImage([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(205, 30, 30));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    });
}

QIcon queryGlyph() {
    return twoImage([](QPainter& p) {
        p.setPen(QPen(QColor(30, 80, 160), 2));
        p.setBrush(QColor(210, 230, 255));
        p.drawEllipse(QRectF(2, 2, 8.5, 8.5));
        p.setPen(QPen(QColor(90, 60, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
        // The handle starts where the lens outline ends on the diagonal: centre 6.25, plus about 3
        // for the radius and 0.7 for half the pen.
        p.drawLine(QPointF(10, 10), QPointF(14, 14));
    });
}

QIcon acceptGlyph() {
    return twoImage([](QPainter& p) {
        p.setPen(QPen(QColor(20, 140, 40), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // One path rather than two lines, so the round join applies at the corner of the tick.
        QPainterPath path(QPointF(2.5, 8.5));
        path.lineTo(6.5, 12.5);
        path.lineTo(13.5, 3.5);
        p.drawPath(path);
    });
}

QIcon cancelGlyph() {
    return twoImage([](QPainter& p) {
        p.setPen(QPen(QColor(190, 30, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    });
}

QIcon helpGlyph() {
    return twoImage([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 180));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        QFont f;
        f.setBold(true);
        // A size in pixels, not points, keeps the mark inside the 14-pixel disc at any screen
        // resolution.
        f.setPixelSize(11);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
    });
}

QPixmap quorvatLogo(QSize size) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, size.width() - 1, size.height() - 1);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(16, 58, 112));
    g.setColorAt(1, QColor(40, 120, 190));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, 6, 6);
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    f.setBold(true);
    // For a height of 48 the name is 24 pixels and the caption 8; the minimums of 10 and 7 take
    // over on small logos.
    f.setPixelSize(qMax(10, size.height() / 2));
    p.setFont(f);
    p.setPen(Qt::white);
    // Cutting 18% off the bottom lifts the centred name, leaving room for the caption that starts
    // 62% of the way down.
    p.drawText(r.adjusted(8, 0, -8, -size.height() * 0.18), Qt::AlignCenter, QStringLiteral("QuorvaT"));
    QFont small = f;
    small.setBold(false);
    small.setPixelSize(qMax(7, size.height() / 6));
    p.setFont(small);
    p.setPen(QColor(200, 225, 255));
    p.drawText(r.adjusted(8, size.height() * 0.62, -8, -2), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Gestión Humana y Nómina"));
    return pm;
}

} // namespace controls
