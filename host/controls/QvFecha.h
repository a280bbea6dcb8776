#pragma once

#include <QDate>
#include <QString>
#include <QToolButton>
#include <functional>

class QCalendarWidget;

namespace controls {

/// The date picker button. A click opens a calendar in a popup under the button; a date
/// picked there (click or Enter) closes it, and so does Escape or a click elsewhere. By the
/// time OnClick runs, Fecha() holds the picked date as text in the regional short date
/// format (rt::DateToStr), or "Unknown" when the popup closed without a date. In batch
/// mode no popup opens and the pick is "Unknown".
///
/// Errors: OnClick's errors reach the application's exception handling (ui::runHandler).
class TQvFecha : public QToolButton {
    Q_OBJECT
public:
    explicit TQvFecha(QWidget* parent = nullptr);
    ~TQvFecha() override;

    /// The text of the last pick ("Unknown" before any and after one without a date).
    const QString& Fecha() const { return mFecha; }

    /// The date the calendar shows first (today unless set); the form sets it from its date
    /// box when the button is pressed. Month and day names are Spanish.
    QDate FechaInicial;

    std::function<void(QObject* Sender)> OnClick;

    /// Opens the popup and waits for it to close; then runs OnClick. Raises what OnClick
    /// raises.
    void Click();

    /// The popup's calendar while it is open (nullptr otherwise), for a test to pick from.
    QCalendarWidget* calendar() const { return mCalendar; }

signals:
    /// The popup is open and waiting.
    void popupShown();

private:
    void pick();

    QString mFecha;
    QCalendarWidget* mCalendar = nullptr;
};

} // namespace controls
