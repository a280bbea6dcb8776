#include "Gauge.h"

#include <QPainter>
#include <algorithm>

namespace nmplimo {

Gauge::Gauge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Gauge::setMaxValue(int value) {
    value = std::max(value, 0);
    if (value == mMax) return;
    mMax = value;
    mProgress = std::clamp(mProgress, 0, mMax);
    refresh();
}

void Gauge::setProgress(int value) {
    value = std::clamp(value, 0, mMax);
    if (value == mProgress) return;
    mProgress = value;
    refresh();
}

void Gauge::setForeColor(const QColor& color) {
    if (color == mFore) return;
    mFore = color;
    refresh();
}

int Gauge::PercentDone() const {
    if (mMax <= 0) return 0;
    return static_cast<int>(static_cast<qint64>(mProgress) * 100 / mMax);
}

void Gauge::refresh() {
    // Painted with the next pending input: a run moves the bar far more often than a
    // screen can show.
    if (isVisible()) update();
}

void Gauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect all = rect();
    p.fillRect(all, Qt::white);

    const int doneWidth = mMax > 0 ? static_cast<int>(static_cast<qint64>(all.width()) * mProgress / mMax) : 0;
    const QRect done(all.left(), all.top(), doneWidth, all.height());
    p.fillRect(done, mFore);

    // The text is drawn twice, clipped to each part, so it stays readable over the bar
    // whatever its colour and over the white rest.
    const QString text = QString::number(PercentDone()) + QLatin1Char('%');
    p.setFont(font());
    p.setClipRect(QRect(done.right() + 1, all.top(), all.width() - doneWidth, all.height()));
    p.setPen(Qt::black);
    p.drawText(all, Qt::AlignCenter, text);
    if (doneWidth > 0) {
        p.setClipRect(done);
        p.setPen(qGray(mFore.rgb()) < 128 ? Qt::white : Qt::black);
        p.drawText(all, Qt::AlignCenter, text);
    }
}

} // namespace nmplimo
