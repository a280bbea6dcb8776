#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>
#include <functional>

class QRadioButton;

namespace controls {

/// A captioned group of mutually exclusive items (the platform's radio group). Items are
/// texts; ItemIndex is the chosen item's position (0-based), -1 when none is chosen. The
/// items share the box's height evenly, in Columns columns.
///
/// The keyboard takes the group as one stop, as the platform's radio group: Tab into it
/// lands on the chosen item, Tab and Shift+Tab leave it, and the arrow keys move among the
/// items and choose them (running OnClick as a click does).
///
/// Errors: none; an ItemIndex outside the items chooses none (one set while there are no
/// items yet is applied when they come, as layout files do it).
class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE setItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE setItemIndex NOTIFY itemIndexChanged)
    Q_PROPERTY(int Columns READ Columns WRITE setColumns)
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    ~TRadioGroup() override;

    QStringList Items() const { return mItems; }
    void setItems(const QStringList& items);
    int ItemIndex() const { return mIndex; }
    void setItemIndex(int index);
    int Columns() const { return mColumns; }
    void setColumns(int columns);

    /// The button of item `index` (nullptr outside the items).
    QRadioButton* button(int index) const;

    /// Runs when the operator chooses an item (not when ItemIndex is set by code).
    std::function<void(QObject* Sender)> OnClick;

signals:
    void itemIndexChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    void placeButtons();
    /// Moves the focus out of the group, to the next (or previous) stop of the window.
    void leave(bool forward);

    QStringList mItems;
    QList<QRadioButton*> mButtons;
    int mIndex = -1;
    int mColumns = 1;
};

} // namespace controls
