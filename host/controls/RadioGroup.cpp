/*
 * Shows a list of texts as radio buttons in a group box and keeps at most one of them checked.
 * setItems rebuilds the buttons; a click or an arrow key goes through the button's clicked signal
 * to setItemIndex and then to OnClick, while code that sets the index gets only the change signal.
 * The event filter on the buttons makes the group a single keyboard stop. Geometry is worked out
 * by hand in placeButtons, which has to run again after a change of items, columns, size or font.
 */
#include "RadioGroup.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <algorithm>

#include "ui/Application.h"

#include <QEvent>
#include <QRadioButton>

namespace controls {

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {}

TRadioGroup::~TRadioGroup() = default;

void TRadioGroup::setItems(const QStringList& items) {
    mItems = items;
    rebuild();
}

void TRadioGroup::setColumns(int columns) {
    // placeButtons divides by the column count, so it is kept at 1 or more.
    mColumns = qMax(1, columns);
    placeButtons();
}

QRadioButton* TRadioGroup::button(int index) const {
    return index >= 0 && index < mButtons.size() ? mButtons[index] : nullptr;
}

void TRadioGroup::setItemIndex(int index) {
    if (mItems.isEmpty()) {
        // Layout files set the index before the items (texts come last): keep it for them.
        mIndex = index;
        return;
    }
    // An index outside the items becomes -1, which matches no button, so the loop unchecks them
    // all.
    if (index < 0 || index >= mButtons.size()) index = -1;
    for (int i = 0; i < mButtons.size(); ++i) {
        // Exclusivity is ours (several groups may share a parent), so set each by hand.
        const QSignalBlocker block(mButtons[i]);
        mButtons[i]->setChecked(i == index);
    }
    // The buttons are set even when the index stays the same: a click on the checked item has just
    // toggled it off, and the loop checks it again.
    if (index == mIndex) return;
    mIndex = index;
    emit itemIndexChanged(mIndex);
}

void TRadioGroup::rebuild() {
    qDeleteAll(mButtons);
    mButtons.clear();
    for (int i = 0; i < mItems.size(); ++i) {
        auto* b = new QRadioButton(mItems[i], this);
        b->setObjectName(objectName() + QStringLiteral("_") + QString::number(i));
        b->setAutoExclusive(false);
        b->installEventFilter(this);
        // The index is set before OnClick runs, so the handler already reads the new ItemIndex.
        connect(b, &QAbstractButton::clicked, this, [this, i] {
            setItemIndex(i);
            if (OnClick) ui::runHandler([this] { OnClick(this); });
        });
        b->show();
        mButtons << b;
    }
    // Going through -1 makes setItemIndex see a change and announce the kept index again. With an
    // empty list it just stores the index for later items.
    const int keep = mIndex;
    mIndex = -1;
    setItemIndex(keep);
    placeButtons();
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* e) {
    auto* b = qobject_cast<QRadioButton*>(watched);
    const int at = b ? int(mButtons.indexOf(b)) : -1;
    if (at < 0) return QGroupBox::eventFilter(watched, e);
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Ctrl and Alt combinations are left to the normal handling.
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return QGroupBox::eventFilter(watched, e);
        switch (k->key()) {
        case Qt::Key_Tab:
            leave(!(k->modifiers() & Qt::ShiftModifier));
            return true;
        case Qt::Key_Backtab:
            leave(false);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Left:
        case Qt::Key_Down:
        case Qt::Key_Right: {
            const bool next = k->key() == Qt::Key_Down || k->key() == Qt::Key_Right;
            // Hidden and disabled items are skipped and there is no wrap-around: Up on item 0
            // starts at -1, so nothing is chosen, yet the key is still consumed.
            for (int i = at + (next ? 1 : -1); i >= 0 && i < mButtons.size(); i += next ? 1 : -1) {
                if (!mButtons[i]->isEnabled() || !mButtons[i]->isVisible()) continue;
                mButtons[i]->setFocus(Qt::OtherFocusReason);
                mButtons[i]->click();
                break;
            }
            return true;
        }
        default: break;
        }
    } else if (e->type() == QEvent::FocusIn) {
        // Tabbing in lands on the chosen item, from either side.
        const auto* f = static_cast<QFocusEvent*>(e);
        // The focus move is queued so that the current focus change finishes first. The `mIndex !=
        // at` test ends the chain when the chosen item receives its own FocusIn.
        if ((f->reason() == Qt::TabFocusReason || f->reason() == Qt::BacktabFocusReason) && mIndex >= 0 &&
            mIndex < mButtons.size() && mIndex != at && mButtons[mIndex]->isEnabled())
            QMetaObject::invokeMethod(mButtons[mIndex], [target = mButtons[mIndex], r = f->reason()] { target->setFocus(r); },
                                      Qt::QueuedConnection);
    }
    return QGroupBox::eventFilter(watched, e);
}

void TRadioGroup::leave(bool forward) {
    if (mButtons.isEmpty()) return;
    QWidget* edge = forward ? mButtons.last() : mButtons.first();
    QWidget* w = edge;
    // The focus chain is a ring, so coming back to `edge` means the window has no other stop, and
    // the focus stays put.
    for (int guard = 0; guard < 1000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == edge) return;
        const bool item = std::find(mButtons.begin(), mButtons.end(), w) != mButtons.end();
        if (!item && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && w->window() == window()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void TRadioGroup::placeButtons() {
    if (mButtons.isEmpty()) return;
    // Items share what the caption leaves of the box (the platform's radio group does the
    // same), which keeps three items inside a box 54 pixels high.
    const int captionHeight = fontMetrics().height();
    const QRect inner = rect().adjusted(2, captionHeight, -2, -2);
    // Rounds up and fills column by column: 5 items in 2 columns give (5 + 2 - 1) / 2 = 3 rows,
    // and item 3 starts the second column.
    const int rows = int((mButtons.size() + mColumns - 1) / mColumns);
    const int left = inner.left() + 4, top = inner.top() + 1;
    const int w = qMax(1, (inner.width() - 6) / mColumns);
    const int h = qMax(1, (inner.height() - 2) / rows);
    for (int i = 0; i < mButtons.size(); ++i) {
        const int col = i / rows, row = i % rows;
        mButtons[i]->setGeometry(left + col * w, top + row * h, w, h);
    }
}

void TRadioGroup::resizeEvent(QResizeEvent* e) {
    QGroupBox::resizeEvent(e);
    placeButtons();
}

void TRadioGroup::changeEvent(QEvent* e) {
    QGroupBox::changeEvent(e);
    // A new font or style can change the caption height that the layout subtracts.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) placeButtons();
}

} // namespace controls
