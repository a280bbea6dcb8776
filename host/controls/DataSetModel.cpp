/*
 * Turns a data source's current state into table rows and columns for a view. Each source signal
 * leads either to a full rebuild, which caches the column layout and the row count, or to a
 * repaint of the rows it touches. Cell reads then combine those caches with the live data set, so
 * the reading code checks bounds again instead of relying on the caches. Rows count from 0 and
 * record numbers from 1, hence the +1 and -1 wherever the two meet. Edits go back through the data
 * set, whose signals refresh the view.
 */
#include "DataSetModel.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "data/SDataSource.h"
#include "runtime/NumberFormat.h"
#include "runtime/Regional.h"
#include "runtime/Variant.h"
#include "ui/Application.h"

#include <cmath>

namespace controls {

namespace {
// Decides both which columns may take a display mask and which are right-aligned. A type missing
// from the list is treated as text: no mask, left-aligned.
bool isNumeric(data::TFieldType t) {
    using namespace data;
    switch (t) {
    case ftSmallint: case ftInteger: case ftLargeint: case ftWord: case ftLongWord:
    case ftShortint: case ftByte: case ftAutoInc: case ftFloat: case ftSingle:
    case ftExtended: case ftCurrency: case ftBCD: case ftFMTBcd:
        return true;
    default:
        return false;
    }
}
} // namespace

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSetModel::~DataSetModel() = default;

// Asked afresh on each call and never cached. mSource is a QPointer, so a destroyed source reads
// as null here.
data::TDataSet* DataSetModel::dataSet() const { return mSource ? mSource->DataSet() : nullptr; }

void DataSetModel::setDataSource(data::SDataSource* source) {
    // Without this the old source would go on resetting the model, and setting the same source
    // twice would run each slot twice per signal.
    if (mSource) disconnect(mSource, nullptr, this, nullptr);
    mSource = source;
    if (mSource) {
        connect(mSource, &data::SDataSource::dataSetChanged, this, &DataSetModel::reset);
        connect(mSource, &data::SDataSource::recordChanged, this, &DataSetModel::recordChanged);
        connect(mSource, &data::SDataSource::scrolled, this, &DataSetModel::scrolled);
        connect(mSource, &data::SDataSource::stateChanged, this, &DataSetModel::recordChanged);
        // Qt clears QPointers before it emits destroyed, so this reset already finds no data set
        // and leaves the table without rows.
        connect(mSource, &QObject::destroyed, this, &DataSetModel::reset);
    }
    reset();
}

void DataSetModel::setColumnFields(const QStringList& fieldNames) {
    mColumnFields = fieldNames;
    reset();
}

void DataSetModel::setColumnTitles(const QStringList& titles) {
    mColumnTitles = titles;
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

void DataSetModel::setCalculatedText(CalculatedText provider) {
    mCalculated = std::move(provider);
    // Shape and masks are unchanged, so a repaint is enough and the view keeps its selection. The
    // guard avoids building invalid indexes on an empty table.
    if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void DataSetModel::setDisplayFormats(const QHash<QString, QString>& formats) {
    mFormats.clear();
    // Keys are folded to upper case because resolveFields looks them up with name.toUpper(): a
    // mask given for "Total" also serves a column named "TOTAL". The reset then refreshes the
    // masks cached per column.
    for (auto it = formats.begin(); it != formats.end(); ++it) mFormats.insert(it.key().toUpper(), it.value());
    reset();
}

QString DataSetModel::formatNumber(const QString& mask, double value) {
    // NaN and the infinities are answered first, so no mask is ever applied to them.
    if (std::isnan(value)) return QStringLiteral("no es un número");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-infinito") : QStringLiteral("infinito");
    if (mask == kGeneralFormat) {
        const rt::FormatSettings& fs = rt::formatSettings();
        return rt::FloatToStrGrouped(value, fs.DecimalSeparator, fs.ThousandSeparator);
    }
    return rt::FormatFloat(mask, value);
}

QString DataSetModel::widestSample(int column) const {
    if (column < 0 || column >= int(mColumnFormat.size()) || mColumnFormat[size_t(column)].isEmpty()) return QString();
    return formatNumber(mColumnFormat[size_t(column)], -999999999999.99);
}

// Rebuilds the per-column lists, which must keep the same length and order because one column
// number indexes them all. For columns A, X, B, where the data set has only A and B at positions 0
// and 1, mFieldIndex becomes 0, -1, 1. Call it only between beginResetModel and endResetModel,
// since it changes the row and column counts.
void DataSetModel::resolveFields() {
    mEffectiveFields.clear();
    mFieldIndex.clear();
    mColumnFormat.clear();
    data::TDataSet* ds = dataSet();
    if (!mColumnFields.isEmpty()) {
        mEffectiveFields = mColumnFields;
    } else if (ds) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields(i)->Visible()) mEffectiveFields << ds->Fields(i)->FieldName();
    }
    for (const QString& name : mEffectiveFields) {
        data::TField* f = ds ? ds->FindField(name) : nullptr;
        mFieldIndex.push_back(f ? f->Index() : -1);
        mColumnFormat.push_back(f && isNumeric(f->DataType()) ? mFormats.value(name.toUpper()) : QString());
    }
    // A forward-only read holds one batch and cannot go back: there is nothing to browse,
    // and rows for every record would cost memory that grows with the read.
    mRows = ds && ds->Active() && !ds->IsUniDirectional() ? ds->RecordCount() : 0;
}

void DataSetModel::reset() {
    beginResetModel();
    resolveFields();
    endResetModel();
    // Taken after the reset ends, so listeners to currentRowMoved can already index the new rows.
    mLastCurrent = currentRow();
    emit currentRowMoved(mLastCurrent);
}

void DataSetModel::recordChanged() {
    const int row = currentRow();
    // The current row can lie outside the rows counted at the last reset: with mRows 10, a RecNo
    // of 11 gives row 10, and nothing is emitted.
    if (row >= 0 && row < mRows && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Repaints the row being left and the row being entered: going from record 3 to record 4 refreshes
// rows 2 and 3. mLastCurrent must be updated only after the first of these.
void DataSetModel::scrolled() {
    const int row = currentRow();
    // The old current row read its calculated fields through the record; now it does not.
    if (mLastCurrent >= 0 && mLastCurrent < mRows && columnCount() > 0)
        emit dataChanged(index(mLastCurrent, 0), index(mLastCurrent, columnCount() - 1));
    recordChanged();
    // The row indicator moves too; the view repaints it (a header-data signal would make
    // the header measure its sections again at every step of a walk).
    mLastCurrent = row;
    emit currentRowMoved(row);
}

int DataSetModel::currentRow() const {
    data::TDataSet* ds = dataSet();
    if (!ds || !ds->Active()) return -1;
    return ds->RecNo() - 1;
}

QString DataSetModel::fieldNameAt(int column) const {
    return column >= 0 && column < mEffectiveFields.size() ? mEffectiveFields[column] : QString();
}

data::TField* DataSetModel::fieldAt(int column) const {
    data::TDataSet* ds = dataSet();
    if (!ds || column < 0 || column >= int(mFieldIndex.size()) || mFieldIndex[size_t(column)] < 0) return nullptr;
    const int fi = mFieldIndex[size_t(column)];
    // The position was cached at the last reset, so it is checked against the present field count.
    return fi < ds->FieldCount() ? ds->Fields(fi) : nullptr;
}

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : mRows; }

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(mEffectiveFields.size());
}

QString DataSetModel::faultText(data::Storage kind) {
    switch (kind) {
    case data::Storage::Int:
    case data::Storage::Float: return QStringLiteral("no es un número");
    case data::Storage::DateTime: return QStringLiteral("no es una fecha");
    case data::Storage::Bool: return QStringLiteral("no es un valor lógico");
    default: return QStringLiteral("no se puede leer");
    }
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    data::TDataSet* ds = dataSet();
    data::TField* f = fieldAt(index.column());
    // Uses the live record count, since records may have gone since mRows was taken.
    if (!ds || !f || !ds->Active() || index.row() >= ds->RecordCount()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        try {
            const bool current = index.row() == ds->RecNo() - 1;
            // A stored value its column cannot hold reads null: the grid says what it is
            // not, as the run's error entry for that movement will.
            if (const data::RowFault* fault = f->IsCalculated() ? nullptr : ds->RecordFaultAt(index.row() + 1);
                fault && fault->column == f->column())
                return faultText(fault->kind);
            if (f->IsCalculated() && !current) return mCalculated ? mCalculated(*ds, index.row() + 1, *f) : QString();
            // In range because fieldAt returned a field, and mColumnFormat is as long as
            // mFieldIndex.
            const QString& mask = mColumnFormat[size_t(index.column())];
            if (!mask.isEmpty()) {
                const rt::Variant v = current ? f->AsVariant() : ds->valueAt(index.row() + 1, f->Index());
                // Checked before the conversion so that a missing value shows blank and not as a
                // number.
                if (v.IsNull() || v.IsEmpty()) return QString();
                return formatNumber(mask, v.AsDouble());
            }
            if (current) return f->DisplayText();
            // Reads the stored value by record number, which leaves the current record where it
            // is.
            return rt::VarToStr(ds->valueAt(index.row() + 1, f->Index()));
        } catch (const std::exception&) {
            return {};
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (isNumeric(f->DataType()) ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole) return section == currentRow() ? QStringLiteral("\u25B6") : QString();
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    // The declared title wins, then the field's label, then the bare field name for a column
    // without a field.
    if (section < mColumnTitles.size() && !mColumnTitles[section].isEmpty()) return mColumnTitles[section];
    if (data::TField* f = fieldAt(section)) return f->DisplayLabel();
    return fieldNameAt(section);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    data::TField* f = fieldAt(index.column());
    if (mEditable && f && !f->ReadOnly() && !f->IsCalculated()) fl |= Qt::ItemIsEditable;
    return fl;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    data::TDataSet* ds = dataSet();
    data::TField* f = fieldAt(index.column());
    if (!ds || !f || !ds->Active()) return false;
    const QString text = value.toString();
    // Compares with the text the editor was given, mask included, so closing an editor without
    // changes posts nothing.
    if (text == data(index, Qt::EditRole).toString()) return false;
    return ui::runHandler([&] {
        // Must come before Edit, because the field writes to whichever record is current.
        ds->RecNo(index.row() + 1);
        ds->Edit();
        try {
            f->AsString(text);
            ds->Post();
        } catch (...) {
            // Drops the half-made edit whether the assignment or the Post failed, then rethrows so
            // that runHandler receives the error.
            ds->Cancel();
            throw;
        }
    });
}

} // namespace controls
