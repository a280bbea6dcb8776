#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "data/SDataSource.h"

namespace controls {

/// A table model over a data source's data set that reads values only when the view asks
/// for them (the visible cells), so a grid over a million rows costs what its window
/// shows. Columns are given by field name; a name the data set lacks shows an empty
/// column. Without column names every visible field of the data set is a column.
///
/// The current record is the data set's: its row reads through the fields (so calculated
/// fields show), the others through TDataSet::valueAt; a calculated field of another row
/// shows what CalculatedText gives for it (computed for that row, without moving the data
/// set), or nothing when it is not set. A numeric field with a display format shows its
/// value through that picture mask in the regional separators (the grid only: the fields
/// and what is written from them are unchanged). A column's title is also its header's
/// tooltip, so a title cut by a narrow column can still be read. Writing a cell (when editing is allowed)
/// moves to its record, edits it and posts it.
///
/// Errors: reading never raises (a closed or vanished data set shows no rows); a failed
/// write goes to the application's exception handling and leaves the record unchanged.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// What a grid shows for a stored value its column cannot hold (a fault of the load):
    /// "no es un número", "no es una fecha", "no es un valor lógico", "no se puede leer".
    static QString faultText(data::Storage kind);
    explicit DataSetModel(QObject* parent = nullptr);
    ~DataSetModel() override;

    void setDataSource(data::SDataSource* source);
    data::SDataSource* dataSource() const { return mSource; }
    data::TDataSet* dataSet() const;

    /// Field names of the columns; empty: the data set's visible fields.
    void setColumnFields(const QStringList& fieldNames);
    /// Titles that replace the fields' DisplayLabel (by column; empty entries keep it).
    void setColumnTitles(const QStringList& titles);
    /// Field name shown by `column` (after defaulting), empty outside.
    QString fieldNameAt(int column) const;
    /// The field behind `column`, nullptr when the data set lacks it or is closed.
    data::TField* fieldAt(int column) const;

    /// Text of calculated field `field` in record `recNo` (1-based) of `dataSet`, which is
    /// not its current record. It must not move the data set; an error it raises shows an
    /// empty cell.
    using CalculatedText = std::function<QString(data::TDataSet& dataSet, int recNo, data::TField& field)>;
    void setCalculatedText(CalculatedText provider);

    /// Picture masks ("#,##0.00") by field name (letter case ignored) for numeric fields;
    /// kGeneralFormat shows a value with the digits the general form writes, grouped.
    void setDisplayFormats(const QHash<QString, QString>& formats);
    /// The display format of an amount the files write in the general form (15 significant
    /// digits, exponent beyond them): the same digits on screen, the whole part grouped
    /// when there is no exponent, in the regional separators.
    static inline const QString kGeneralFormat = QStringLiteral("General");
    /// What the grid shows for a numeric value under `mask`: the regional form, and a plain
    /// word for a value that is not a number.
    static QString formatNumber(const QString& mask, double value);
    /// A text as wide as the widest value `column` is expected to show (an amount of
    /// twelve whole digits under its mask); empty for columns without a display format.
    QString widestSample(int column) const;

    void setEditable(bool editable) { mEditable = editable; }
    bool editable() const { return mEditable; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    /// 0-based row of the current record, -1 when none.
    int currentRow() const;

signals:
    /// The data set moved to another record (the view follows it).
    void currentRowMoved(int row);

private:
    void reset();
    void recordChanged();
    void scrolled();
    void resolveFields();

    QPointer<data::SDataSource> mSource;
    QStringList mColumnFields;
    QStringList mColumnTitles;
    QStringList mEffectiveFields;   // the columns shown (after defaulting)
    std::vector<int> mFieldIndex;   // per column: index in the data set's Fields, -1 none
    int mRows = 0;
    int mLastCurrent = -1;
    bool mEditable = false;
    CalculatedText mCalculated;
    QHash<QString, QString> mFormats;   // upper-case field name -> mask
    std::vector<QString> mColumnFormat; // per column, empty: none
};

} // namespace controls
