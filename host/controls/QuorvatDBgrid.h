#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <QTimer>
#include <functional>

namespace data { class SDataSource; class TDataSet; }

namespace controls {

class DataSetModel;

/// Options of the data grid, as the platform names them.
enum TDBGridOption : uint32_t {
    dgEditing = 1u << 0,
    dgAlwaysShowEditor = 1u << 1,
    dgTitles = 1u << 2,
    dgIndicator = 1u << 3,
    dgColumnResize = 1u << 4,
    dgColLines = 1u << 5,
    dgRowLines = 1u << 6,
    dgTabs = 1u << 7,
    dgRowSelect = 1u << 8,
    dgAlwaysShowSelection = 1u << 9,
    dgConfirmDelete = 1u << 10,
    dgCancelOnExit = 1u << 11,
    dgTitleClick = 1u << 12,
    dgTitleHotTrack = 1u << 13,
};
using TDBGridOptions = uint32_t;

/// A column of the grid: the field it shows, its title (empty: the field's DisplayLabel)
/// and its width in pixels.
struct TColumn {
    TColumn(QString fieldName = {}, QString title = {}, int width = 64)
        : FieldName(std::move(fieldName)), Title(std::move(title)), Width(width) {}
    QString FieldName;
    QString Title;
    int Width;
};

/// The suite's data grid: a table over a data source (SDataSource) whose rows are the data
/// set's records, read on demand (see DataSetModel). Columns are the declared ones, or
/// every visible field when none is declared; titles come from the fields' DisplayLabel.
/// With DefaultDrawing false the grid paints its own cells: rows alternate ColorFilaA and
/// ColorFilaB, and the current record's row takes ColorFoco. The view follows the data
/// set's current record (at once after a pause, at most every 40 ms during a walk over
/// the records, and when shown if it was hidden) and moving in the view moves the data set.
///
/// Errors: none of its own; a failed move or edit goes to the application's exception
/// handling.
class TQuorvatDBgrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(QColor ColorFilaA READ ColorFilaA WRITE setColorFilaA)
    Q_PROPERTY(QColor ColorFilaB READ ColorFilaB WRITE setColorFilaB)
    Q_PROPERTY(QColor ColorFoco READ ColorFoco WRITE setColorFoco)
    Q_PROPERTY(bool DefaultDrawing READ DefaultDrawing WRITE setDefaultDrawing)
public:
    explicit TQuorvatDBgrid(QWidget* parent = nullptr);
    ~TQuorvatDBgrid() override;

    data::SDataSource* DataSource() const;
    void setDataSource(data::SDataSource* source);
    data::TDataSet* DataSet() const;

    /// Declared columns (an empty list: one column per visible field).
    void setColumns(const QList<TColumn>& columns);
    const QList<TColumn>& Columns() const { return mColumns; }
    /// Columns as shown: the declared ones, or those defaulted from the fields.
    int ColumnCount() const;
    /// Field name shown by column `index`; rt::EListError "List index out of bounds (n)"
    /// outside the columns.
    QString ColumnFieldName(int index) const;
    /// The title shown above column `index` (empty outside).
    QString ColumnTitle(int index) const;

    QColor ColorFilaA() const { return mColorFilaA; }
    void setColorFilaA(const QColor& c) { mColorFilaA = c; viewport()->update(); }
    QColor ColorFilaB() const { return mColorFilaB; }
    void setColorFilaB(const QColor& c) { mColorFilaB = c; viewport()->update(); }
    QColor ColorFoco() const { return mColorFoco; }
    void setColorFoco(const QColor& c) { mColorFoco = c; viewport()->update(); }
    bool DefaultDrawing() const { return mDefaultDrawing; }
    void setDefaultDrawing(bool on);

    TDBGridOptions Options() const { return mOptions; }
    void setOptions(TDBGridOptions options);
    QFont TitleFont() const;
    void setTitleFont(const QFont& font);

    /// The background a row is painted with (current row: ColorFoco).
    QColor rowColor(int row) const;

    /// Runs on a title click when dgTitleClick is set: the column's index.
    std::function<void(int column)> OnTitleClick;

    DataSetModel* model() const { return mModel; }

    /// Columns narrower than the values of the rows in view grow to hold them when the
    /// data set opens (at most to this width); the declared width is the least.
    static constexpr int kMaxAutoWidth = 320;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void followDataSet(int row);
    void applyColumns();

    DataSetModel* mModel;
    QList<TColumn> mColumns;
    QColor mColorFilaA = Qt::white;
    QColor mColorFilaB;
    QColor mColorFoco;
    bool mDefaultDrawing = true;
    TDBGridOptions mOptions = 0;
    bool mFollowing = false;
    bool mFollowPending = false;
    QElapsedTimer mLastFollow;
    QTimer mFollowTimer;
};

} // namespace controls
