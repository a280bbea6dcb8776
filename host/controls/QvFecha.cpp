/*
 * Lets the operator pick a day in a popup calendar and keeps it as text for the click handler.
 * Click() first has pick() reset the text and, outside batch mode, wait in a local event loop
 * until the popup hides. Choosing a day only records it and hides the popup, so choosing and
 * dismissing leave by one path and the text is formed after the loop.
 */
#include "QvFecha.h"

#include "Glyphs.h"

#include "runtime/DateTime.h"
#include "ui/Application.h"

#include <QCalendarWidget>
#include <QEventLoop>
#include <QLocale>
#include <QVBoxLayout>
#include <optional>

namespace controls {

namespace {
const QString kUnknown = QStringLiteral("Unknown");

// Closes the local loop when the popup hides, however it was closed.
class PopupFrame : public QWidget {
public:
    PopupFrame(QWidget* parent, QEventLoop& loop) : QWidget(parent, Qt::Popup), mLoop(loop) {}

protected:
    void hideEvent(QHideEvent* e) override {
        QWidget::hideEvent(e);
        mLoop.quit();
    }

private:
    QEventLoop& mLoop;
};
} // namespace

TQvFecha::TQvFecha(QWidget* parent) : QToolButton(parent), mFecha(kUnknown) {
    setAutoRaise(true);  // flat
    setIcon(calendarGlyph());
    setToolTip(QStringLiteral("Calendario"));
    connect(this, &QAbstractButton::clicked, this, [this] { ui::runHandler([this] { Click(); }); });
}

TQvFecha::~TQvFecha() = default;

void TQvFecha::pick() {
    mFecha = kUnknown;
    if (ui::Application()->batch()) return;

    // Declared before the popup, which holds a reference to it and so has to be destroyed first.
    QEventLoop loop;
    PopupFrame popup(this, loop);
    popup.setObjectName(QStringLiteral("QvFechaPopup"));
    auto* layout = new QVBoxLayout(&popup);
    layout->setContentsMargins(1, 1, 1, 1);
    auto* cal = new QCalendarWidget(&popup);
    cal->setObjectName(QStringLiteral("QvFechaCalendario"));
    cal->setGridVisible(true);
    // Month and day names as the operator reads them, weeks from Monday.
    cal->setLocale(QLocale(QLocale::Spanish, QLocale::Colombia));
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));  // what the date encoder takes
    cal->setSelectedDate(FechaInicial.isValid() ? FechaInicial : QDate::currentDate());
    layout->addWidget(cal);

    std::optional<QDate> chosen;
    auto take = [&](QDate d) {
        chosen = d;
        popup.hide();
    };
    connect(cal, &QCalendarWidget::clicked, &popup, take);
    connect(cal, &QCalendarWidget::activated, &popup, take);

    popup.adjustSize();
    popup.move(mapToGlobal(QPoint(0, height())));
    mCalendar = cal;
    popup.show();
    cal->setFocus();
    emit popupShown();
    // A slot of popupShown may already have picked a day and hidden the popup. quit() does nothing
    // to a loop that is not yet running, so exec() would then wait for a hide that has passed.
    if (popup.isVisible()) loop.exec();
    // The calendar is a child of the popup and dies with it on return.
    mCalendar = nullptr;

    if (chosen && chosen->isValid())
        mFecha = rt::DateToStr(rt::EncodeDate(chosen->year(), chosen->month(), chosen->day()));
}

void TQvFecha::Click() {
    pick();
    if (OnClick) OnClick(this);
}

} // namespace controls
