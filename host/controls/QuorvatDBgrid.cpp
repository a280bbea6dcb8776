#include "QuorvatDBgrid.h"

#include "DataSetModel.h"

#include "data/DataSet.h"
#include "data/SDataSource.h"
#include "runtime/Exceptions.h"
#include "ui/Application.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace controls {

namespace {

constexpr int kFollowIntervalMs = 40;

// The grid's own cell painting (DefaultDrawing false): row colours, the focus colour on
// the current record, and the text elided into the cell.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(TQuorvatDBgrid* grid) : QStyledItemDelegate(grid), mGrid(grid) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (mGrid->DefaultDrawing()) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const QColor back = mGrid->rowColor(index.row());
        p->fillRect(option.rect, back);
        const bool current = index.row() == mGrid->model()->currentRow();
        p->setPen(current ? mGrid->palette().color(QPalette::HighlightedText) : mGrid->palette().color(QPalette::Text));
        const QRect r = option.rect.adjusted(3, 0, -3, 0);
        const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        p->setFont(option.font);
        p->drawText(r, int(align), option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, r.width()));
    }

private:
    TQuorvatDBgrid* mGrid;
};

} // namespace

TQuorvatDBgrid::TQuorvatDBgrid(QWidget* parent)
    : QTableView(parent), mModel(new DataSetModel(this)),
      mColorFilaB(palette().color(QPalette::ToolTipBase)), mColorFoco(palette().color(QPalette::Highlight)) {
    setModel(mModel);
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    // Fixed row heights: the header never asks a million rows for their size.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(14);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setDefaultSectionSize(64);
    horizontalHeader()->setMinimumSectionSize(8);
    horizontalHeader()->setHighlightSections(false);
    // Titles read from the left and are cut at the right, as the platform's grid shows them.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(mModel, &DataSetModel::currentRowMoved, this, &TQuorvatDBgrid::followDataSet);
    mFollowTimer.setSingleShot(true);
    connect(&mFollowTimer, &QTimer::timeout, this, [this] {
        mLastFollow.invalidate();
        followDataSet(mModel->currentRow());
    });
    connect(mModel, &QAbstractItemModel::modelReset, this, &TQuorvatDBgrid::applyColumns);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if ((mOptions & dgTitleClick) && OnTitleClick) ui::runHandler([&] { OnTitleClick(column); });
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex&) {
                if (mFollowing || !now.isValid()) return;
                data::TDataSet* ds = DataSet();
                if (!ds || !ds->Active() || ds->RecNo() == now.row() + 1) return;
                ui::runHandler([&] { ds->RecNo(now.row() + 1); });
            });
    setOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit);
}

TQuorvatDBgrid::~TQuorvatDBgrid() = default;

data::SDataSource* TQuorvatDBgrid::DataSource() const { return mModel->dataSource(); }

void TQuorvatDBgrid::setDataSource(data::SDataSource* source) { mModel->setDataSource(source); }

data::TDataSet* TQuorvatDBgrid::DataSet() const { return mModel->dataSet(); }

void TQuorvatDBgrid::setColumns(const QList<TColumn>& columns) {
    mColumns = columns;
    QStringList fields, titles;
    for (const TColumn& c : columns) {
        fields << c.FieldName;
        titles << c.Title;
    }
    mModel->setColumnTitles(titles);
    mModel->setColumnFields(fields);
}

void TQuorvatDBgrid::applyColumns() {
    for (int i = 0; i < mModel->columnCount(); ++i) {
        const int declared = i < mColumns.size() ? mColumns[i].Width : 64;
        // Values cut off at the declared width would be misread (an identification, an
        // amount): the rows in view decide, which costs what the window shows.
        int needed = mModel->rowCount() > 0 ? qMin(sizeHintForColumn(i) + 8, kMaxAutoWidth) : 0;
        // Amounts further down may be wider than those in view.
        if (const QString muestra = mModel->widestSample(i); !muestra.isEmpty() && mModel->rowCount() > 0)
            needed = qMax(needed, fontMetrics().horizontalAdvance(muestra) + 10);
        horizontalHeader()->resizeSection(i, qMax(declared, needed));
    }
}

int TQuorvatDBgrid::ColumnCount() const { return mModel->columnCount(); }

QString TQuorvatDBgrid::ColumnFieldName(int index) const {
    if (index < 0 || index >= ColumnCount())
        throw rt::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return mModel->fieldNameAt(index);
}

QString TQuorvatDBgrid::ColumnTitle(int index) const {
    return mModel->headerData(index, Qt::Horizontal, Qt::DisplayRole).toString();
}

void TQuorvatDBgrid::setDefaultDrawing(bool on) {
    mDefaultDrawing = on;
    viewport()->update();
}

QColor TQuorvatDBgrid::rowColor(int row) const {
    if (row == mModel->currentRow()) return mColorFoco;
    return row % 2 == 0 ? mColorFilaA : mColorFilaB;
}

void TQuorvatDBgrid::setOptions(TDBGridOptions options) {
    mOptions = options;
    horizontalHeader()->setVisible(options & dgTitles);
    verticalHeader()->setVisible(options & dgIndicator);
    horizontalHeader()->setSectionResizeMode((options & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    setShowGrid((options & dgColLines) || (options & dgRowLines));
    setTabKeyNavigation(options & dgTabs);
    setSelectionBehavior((options & dgRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    mModel->setEditable(options & dgEditing);
    setEditTriggers((options & dgEditing)
                        ? ((options & dgAlwaysShowEditor) ? QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed
                                                          : QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed)
                        : QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setSectionsClickable(options & dgTitleClick);
    horizontalHeader()->setHighlightSections(options & dgTitleHotTrack);
}

QFont TQuorvatDBgrid::TitleFont() const { return horizontalHeader()->font(); }

void TQuorvatDBgrid::setTitleFont(const QFont& font) { horizontalHeader()->setFont(font); }

void TQuorvatDBgrid::followDataSet(int row) {
    // A hidden grid (batch mode, a box nobody shows) catches up when it is shown, and a
    // walk over the records (a process run) moves the view at most every few hundredths
    // of a second: scrolling the view at every record would cost more than the walk.
    if (!isVisible()) {
        mFollowPending = true;
        return;
    }
    if (mLastFollow.isValid() && mLastFollow.elapsed() < kFollowIntervalMs) {
        if (!mFollowTimer.isActive()) mFollowTimer.start(kFollowIntervalMs);
        return;
    }
    mFollowTimer.stop();
    mLastFollow.start();
    mFollowPending = false;
    mFollowing = true;
    // The data set moved, not the operator: no editor opens for it.
    const EditTriggers triggers = editTriggers();
    setEditTriggers(NoEditTriggers);
    if (row >= 0 && row < mModel->rowCount()) {
        const int col = qMax(0, currentIndex().column());
        setCurrentIndex(mModel->index(row, col));
    } else {
        setCurrentIndex(QModelIndex());
    }
    setEditTriggers(triggers);
    mFollowing = false;
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void TQuorvatDBgrid::showEvent(QShowEvent* e) {
    QTableView::showEvent(e);
    if (mFollowPending) followDataSet(mModel->currentRow());
}

} // namespace controls
