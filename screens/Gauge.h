#pragma once

#include <QColor>
#include <QWidget>

namespace nmplimo {

/// Horizontal progress gauge: a bar on a white background from 0 to MaxValue, with the
/// percentage done drawn as centred text. The position is always kept inside [0, MaxValue]
/// (setting it outside clamps it; lowering the maximum below it pulls it down); a negative
/// maximum is taken as 0. An empty range (maximum 0) shows an empty bar and "0%".
/// No border is drawn. Raises nothing.
class Gauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(int Progress READ Progress WRITE setProgress)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)
public:
    explicit Gauge(QWidget* parent = nullptr);

    int MaxValue() const { return mMax; }
    void setMaxValue(int value);

    int Progress() const { return mProgress; }
    void setProgress(int value);

    /// Colour of the done part (lime until set).
    QColor ForeColor() const { return mFore; }
    void setForeColor(const QColor& color);

    /// Whole percent done, truncated: Progress * 100 / MaxValue, 0 for an empty range.
    int PercentDone() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The bar follows a run item by item, and the run only pumps events at item starts:
    // redraw at once where it is on screen.
    void refresh();

    int mMax = 0;
    int mProgress = 0;
    QColor mFore{0, 255, 0};
};

} // namespace nmplimo
