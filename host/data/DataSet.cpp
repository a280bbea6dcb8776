/*
 * Holds records in a row store with a cursor over them, and carries out opening, moving, editing,
 * filtering and searching. Open takes a packet from openData, ties fields to its columns in
 * bindFields, builds the filtered view and settles on the first record. The cursor mCur is a
 * position among the visible records, and storeRow turns it into a row of the store. Edits collect
 * in mEdit and reach the store in Post; writes to the store go through ownRows, because a cloned
 * cursor may share it. Moves and changes end by recalculating fields and notifying the attached
 * data sources.
 */
#include "DataSet.h"

#include "CellConvert.h"
#include "DataErrors.h"
#include "FilterExpr.h"
#include "SDataSource.h"

#include "runtime/Exceptions.h"

#include <algorithm>
#include <utility>

namespace data {

// The size test rejects most unequal names before the slower comparison that ignores case. Keys
// that compare equal here must also hash alike in qHash.
bool operator==(const FieldNameKey& a, const FieldNameKey& b) noexcept {
    return a.name.size() == b.name.size() && a.name.compare(b.name, Qt::CaseInsensitive) == 0;
}

size_t qHash(const FieldNameKey& key, size_t seed) noexcept {
    // FNV-1a over upper-cased UTF-16 units: names equal but for letter case hash alike, and
    // the system's names (ASCII) take the quick path.
    uint32_t h = 2166136261u;
    for (QChar c : key.name) {
        char16_t u = c.unicode();
        if (u >= 'a' && u <= 'z') u = char16_t(u - 32);
        else if (u >= 0x80) u = QChar::toUpper(u);
        h = (h ^ u) * 16777619u;
    }
    return h ^ seed;
}

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

// Clears the sources' back pointers, so that a source outliving the data set does not follow a
// dangling one.
TDataSet::~TDataSet() {
    // No events here: handlers may point at objects already gone.
    for (SDataSource* s : mSources) s->mDataSet = nullptr;
}

// A named data set puts its name before the message, as in "Cuentas: Duplicate field name 'X'". It
// does not return.
void TDataSet::fail(const QString& message) const {
    if (objectName().isEmpty()) databaseError(message);
    databaseError(objectName() + QStringLiteral(": ") + message);
}

void TDataSet::checkActive() const {
    if (mState == dsInactive) fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// ---- fields ----

TField& TDataSet::AddField(const QString& name, TFieldType type, int size, TFieldKind kind) {
    if (Active()) fail(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (FindField(name)) fail(QStringLiteral("Duplicate field name '%1'").arg(name));
    // The first declared field switches the data set to declared fields, and bindFields then looks
    // up columns by name instead of making a field per column.
    if (!mPersistent) {
        mFields.clear();
        mPersistent = true;
    }
    auto f = std::make_unique<TField>(this, name, type, size, kind);
    f->mIndex = int(mFields.size());
    mFields.push_back(std::move(f));
    rebuildNameIndex();
    // The field is held by a unique_ptr, so this reference stays valid as more fields are added,
    // until ClearFields.
    return *mFields.back();
}

// Afterwards the next Open makes its fields from the columns it receives.
void TDataSet::ClearFields() {
    if (Active()) fail(QStringLiteral("Cannot perform this operation on an open dataset"));
    mFields.clear();
    mCalcFields.clear();
    mPersistent = false;
    rebuildNameIndex();
}

TField* TDataSet::Fields(int index) const {
    if (index < 0 || index >= int(mFields.size()))
        throw rt::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return mFields[size_t(index)].get();
}

// The index holds plain pointers into mFields, so it has to be rebuilt whenever that list changes.
void TDataSet::rebuildNameIndex() {
    mNameIndex.clear();
    mNameIndex.reserve(qsizetype(mFields.size()));
    for (const auto& f : mFields) mNameIndex.insert(FieldNameKey{f->FieldName()}, f.get());
}

TField* TDataSet::FindField(const QString& name) const { return mNameIndex.value(FieldNameKey{name}, nullptr); }

// Raises when the name is unknown, where FindField returns nullptr.
TField* TDataSet::FieldByName(const QString& name) const {
    TField* f = FindField(name);
    if (!f) fieldNotFound(name);
    return f;
}

// ---- open / close ----

void TDataSet::bindFields() {
    // Taken before the loop below overwrites the types in mColumns with the declared ones, so the
    // definitions show the columns as they were delivered.
    mFieldDefs.list() = mColumns;
    mCalcFields.clear();
    if (mPersistent) {
        for (auto& fp : mFields) {
            TField& f = *fp;
            if (f.mKind != fkData) {
                // A field that is not a data field has no column; its value lives in this slot of
                // mCalc.
                f.mCalcIndex = int(mCalcFields.size());
                mCalcFields.push_back(&f);
                continue;
            }
            int col = -1;
            for (size_t i = 0; i < mColumns.size(); ++i)
                if (mColumns[i].Name.compare(f.mFieldName, Qt::CaseInsensitive) == 0) { col = int(i); break; }
            // A declared data field without a matching column makes the opening fail.
            if (col < 0) fieldNotFound(f.mFieldName);
            f.mCol = col;
            const Storage from = mStore->kind(col);
            if (from != f.mStorage) {
                const QString name = f.mFieldName;
                // Converts the rows already held to the declared storage. In a forward-only read
                // the conversion is also recorded, as nextBatch must repeat it on later batches.
                ownRows().retype(col, f.mStorage, [&](const Cell& c) { return convertCell(c, from, f.mStorage, name); });
                if (mForward) mRetypes.push_back(Retype{col, from, f.mStorage, name});
            }
            TFieldDef& def = mColumns[size_t(col)];
            def.DataType = f.mDataType;
            def.Size = f.mSize;
        }
    } else {
        // Reopening with the same column names, types and sizes brings back the previous field
        // objects, so pointers to them remain valid across Close and Open.
        bool reuse = mDynamicCache.size() == mColumns.size();
        for (size_t i = 0; reuse && i < mColumns.size(); ++i) {
            const TField& f = *mDynamicCache[i];
            reuse = f.mDataType == mColumns[i].DataType && f.mSize == mColumns[i].Size &&
                    f.mFieldName == mColumns[i].Name;
        }
        if (reuse) {
            mFields = std::move(mDynamicCache);
            mDynamicCache.clear();
        } else {
            mDynamicCache.clear();
            mFields.clear();
            for (size_t i = 0; i < mColumns.size(); ++i) {
                const TFieldDef& d = mColumns[i];
                // Names are compared without letter case: columns COUNT, COUNT and count give
                // fields COUNT, COUNT_1 and count_2.
                QString name = d.Name;
                // A second column of the same name gets a suffix, so each has a field.
                for (int n = 1; std::any_of(mFields.begin(), mFields.end(), [&](const auto& f) {
                         return f->FieldName().compare(name, Qt::CaseInsensitive) == 0;
                     });
                     ++n)
                    name = d.Name + QLatin1Char('_') + QString::number(n);
                auto f = std::make_unique<TField>(this, name, d.DataType, d.Size, fkData);
                f->mRequired = d.Required;
                f->mIndex = int(i);
                mFields.push_back(std::move(f));
            }
        }
        for (size_t i = 0; i < mFields.size(); ++i) mFields[i]->mCol = int(i);
        rebuildNameIndex();
    }
    mCalc.assign(mCalcFields.size(), Cell{});
}

// Returns to the closed state, also from a half-finished opening. Replacing the store releases
// rows shared with a clone without touching them. The forward-only flag is reset too, so
// openForward is needed again for the next such read.
void TDataSet::unbind() {
    mState = dsInactive;
    mEditing = false;
    mModified = false;
    mEdit.clear();
    mCalc.clear();
    mView.clear();
    mUseView = false;
    mFilterExpr.reset();
    mStore = std::make_shared<RowStore>();
    mClone = false;
    mColumns.clear();
    mForward = false;
    mBase = 0;
    mSpent = RowStore();
    mFaults.clear();
    mRetypes.clear();
    mCur = -1;
    mBof = mEof = true;
    for (auto& f : mFields) f->mCol = -1;
    if (!mPersistent) {
        // Fields made from columns are set aside for bindFields to reuse; declared fields stay in
        // place, just without a column.
        mDynamicCache = std::move(mFields);
        mFields.clear();
        rebuildNameIndex();
    }
}

void TDataSet::Open() {
    if (Active()) return;
    if (BeforeOpen) BeforeOpen(this);
    DataPacket p = openData();
    mColumns = std::move(p.Fields);
    mStore = std::make_shared<RowStore>(std::move(p.Rows));
    // From here a failure must undo both the binding and the read behind openData, so the data set
    // ends up closed and not half open.
    try {
        bindFields();
        nameFaults();
        mState = dsBrowse;
        // A filter needs the whole set of rows, which a forward-only read does not hold.
        if (mFiltered && !mFilter.trimmed().isEmpty()) checkBidirectional();
        compileFilter();
        rebuildView();
        const qsizetype n = visibleCount();
        // An empty result has no current record: position -1, with both Bof and Eof true.
        moveTo(n ? 0 : -1, true, n == 0);
        calculate();
    } catch (...) {
        unbind();
        closeData();
        throw;
    }
    // The events run outside the try block, so an error from a handler leaves the data set open.
    if (AfterOpen) AfterOpen(this);
    notify(DataEvent::DataSetChanged);
    if (AfterScroll) AfterScroll(this);
}

// A record being edited is dropped, not posted.
void TDataSet::Close() {
    if (!Active()) return;
    unbind();
    closeData();
    if (AfterClose) AfterClose(this);
    notify(DataEvent::DataSetChanged);
}

// Copy on write: when a clone shares the store, the writer gets its own copy first and the other
// cursor keeps the rows it had. Fetch the store again after this call, since mStore may have been
// replaced.
RowStore& TDataSet::ownRows() {
    if (mStore.use_count() > 1) mStore = std::make_shared<RowStore>(mStore->clone());
    return *mStore;
}

// Opens this data set on the rows of another without copying them. The clone has its own cursor
// and filter, and it is refused for inserting, editing and deleting.
void TDataSet::CloneCursor(const TDataSet& source) {
    source.checkActive();
    if (source.mForward) source.fail(QStringLiteral("Operation not allowed on a unidirectional dataset"));
    if (source.mEditing) source.fail(QStringLiteral("Cannot clone a cursor of a record being edited"));
    Close();
    // Fields already declared here are kept; otherwise the source's fields are copied.
    if (mFields.empty() || !mPersistent) {
        ClearFields();
        for (const auto& fp : source.mFields) {
            const TField& f = *fp;
            AddField(f.FieldName(), f.DataType(), f.Size(), f.FieldKind())
                .Required(f.Required())
                .DisplayLabel(f.DisplayLabel());
        }
    }
    mColumns = source.mColumns;
    mStore = source.mStore;
    try {
        // When a declared storage differs, bindFields converts through ownRows, which gives the
        // clone a separate store. The test below recognises the mismatch by that.
        bindFields();
        // The source's records already hold each field's storage; a clone declared
        // otherwise would have to change rows it shares.
        if (mStore.use_count() == 1 || mStore != source.mStore)
            fail(QStringLiteral("A cloned cursor must declare the fields of its source"));
        mClone = true;
        mState = dsBrowse;
        mFilter = source.mFilter;
        mFiltered = source.mFiltered;
        compileFilter();
        mUseView = source.mUseView;
        // Row numbers in the source's view are valid here because the store is the same one, so
        // the view is copied instead of filtered again.
        mView = source.mView;
        mFaults = source.mFaults;
        const qsizetype n = visibleCount();
        moveTo(n ? 0 : -1, true, n == 0);
        calculate();
    } catch (...) {
        // There is no closeData here, as a clone never called openData.
        unbind();
        throw;
    }
    if (AfterOpen) AfterOpen(this);
    notify(DataEvent::DataSetChanged);
    if (AfterScroll) AfterScroll(this);
}

// Has to run before bindFields, which records conversions for later batches only when mForward is
// set.
void TDataSet::openForward(std::vector<RowFault> faults) {
    mForward = true;
    mBase = 0;
    mFaults = std::move(faults);
    mRetypes.clear();
}

void TDataSet::checkBidirectional() const {
    if (mForward) fail(QStringLiteral("Operation not allowed on a unidirectional dataset"));
}

// While a record is edited its values come from mEdit, so the fault of the stored row is not
// reported.
const RowFault* TDataSet::RecordFault() const {
    if (mCur < 0 || mEditing) return nullptr;
    return RecordFaultAt(int(mCur + 1));
}

// Here recNo counts from the first record held, starting at 1. RecNo() adds the batches already
// passed, so the two differ later in a forward-only read.
const RowFault* TDataSet::RecordFaultAt(int recNo) const {
    if (!Active() || mFaults.empty() || recNo < 1 || recNo > visibleCount()) return nullptr;
    const qsizetype row = storeRow(recNo - 1);
    // The binary search relies on mFaults being ordered by row.
    auto it = std::lower_bound(mFaults.begin(), mFaults.end(), row,
                               [](const RowFault& f, qsizetype r) { return f.row < r; });
    return it != mFaults.end() && it->row == row ? &*it : nullptr;
}

// Replaces the batch held with the next one of the read; false when the read is over.
bool TDataSet::nextBatch() {
    // The batch before the one held goes back to the read, whose thread fills it again:
    // its memory is freed and taken by no other thread.
    RowBatch b;
    b.rows = std::move(mSpent);
    mSpent = RowStore();
    // At the end of the read the held batch is left in place, so the cursor stays on the last
    // record.
    if (!fetchRows(b) || b.rows.rowCount() == 0) return false;
    for (const Retype& r : mRetypes)
        b.rows.retype(r.col, r.to, [&](const Cell& c) { return convertCell(c, r.from, r.to, r.name); });
    // Counted before the swap, while mStore still holds the old batch. With a first batch of 100
    // rows, mBase becomes 100 and the next record, at position 0, has RecNo 101.
    mBase += mStore->rowCount();
    RowStore& held = ownRows();
    mSpent = std::move(held);
    held = std::move(b.rows);
    mFaults = std::move(b.faults);
    nameFaults();
    return true;
}

// Needs the column numbers that bindFields assigns. A column without a data field keeps the name
// it came with.
void TDataSet::nameFaults() {
    // Named as the data set names the column (the engine may spell it otherwise).
    for (RowFault& f : mFaults)
        for (const auto& field : mFields)
            if (field->mCol == f.column && field->mKind == fkData) {
                f.columnName = field->FieldName();
                break;
            }
}

// Empties the data set but leaves it open with its fields; an edit in progress is discarded.
void TDataSet::clearRows() {
    checkActive();
    mEditing = false;
    mModified = false;
    mEdit.clear();
    mState = dsBrowse;
    ownRows().clear();
    mFaults.clear();
    mView.clear();
    moveTo(-1, true, true);
    calculate();
    notify(DataEvent::DataSetChanged);
}

// Takes row numbers of the store, not positions in the filtered view.
void TDataSet::removeRows(std::vector<qsizetype> storeRows) {
    checkActive();
    if (mEditing) Cancel();
    // Removing from the highest row down keeps the remaining numbers valid, and duplicates must go
    // or a neighbour would be removed as well: {2, 5, 2} becomes 5, 2.
    std::sort(storeRows.begin(), storeRows.end(), std::greater<>());
    storeRows.erase(std::unique(storeRows.begin(), storeRows.end()), storeRows.end());
    for (qsizetype r : storeRows)
        if (r >= 0 && r < mStore->rowCount()) ownRows().remove(r);
    mFaults.clear();
    rebuildView();
    const qsizetype n = visibleCount();
    // The cursor keeps its position number, limited to the records that are left.
    moveTo(n ? std::min(std::max<qsizetype>(mCur, 0), n - 1) : -1, n == 0, n == 0);
    afterMove(false);
}

// ---- navigation ----

void TDataSet::moveTo(qsizetype pos, bool bof, bool eof) {
    // Only sets the cursor; callers still have to recalculate and notify, usually through
    // afterMove.
    mCur = pos;
    mBof = bof;
    mEof = eof;
}

void TDataSet::calculate() {
    if (mCalcFields.empty()) return;
    // Blanked first, so a value the handler does not set is not carried over from the previous
    // record.
    std::fill(mCalc.begin(), mCalc.end(), Cell{});
    if (mCur < 0 || !OnCalcFields) return;
    const TDataSetState saved = mState;
    // In this state writeCell accepts calculated fields and refuses data fields. The old state is
    // put back only if the handler has not changed it, for instance by closing the data set.
    mState = dsCalcFields;
    try {
        OnCalcFields(this);
    } catch (...) {
        if (mState == dsCalcFields) mState = saved;
        throw;
    }
    if (mState == dsCalcFields) mState = saved;
}

void TDataSet::afterMove(bool scrolled) {
    calculate();
    if (scrolled) {
        notify(DataEvent::Scrolled);
        if (AfterScroll) AfterScroll(this);
    } else {
        notify(DataEvent::DataSetChanged);
    }
}

// Called before moves: a changed record is posted, so a move can raise Post's errors, and an
// untouched edit or insert is cancelled.
void TDataSet::checkBrowseMode() {
    checkActive();
    if (mEditing) {
        if (mModified) Post();
        else Cancel();
    }
}

void TDataSet::First() {
    checkBrowseMode();
    // A forward-only read can return to its first record only while the first batch is still held.
    if (mBase > 0) checkBidirectional();
    const qsizetype n = visibleCount();
    moveTo(n ? 0 : -1, true, n == 0);
    afterMove(true);
}

void TDataSet::Last() {
    checkBrowseMode();
    checkBidirectional();
    const qsizetype n = visibleCount();
    moveTo(n - 1, n == 0, true);
    afterMove(true);
}

void TDataSet::Next() {
    checkBrowseMode();
    if (mCur + 1 < visibleCount()) {
        moveTo(mCur + 1, false, false);
        afterMove(true);
    } else if (mForward && !mEof && nextBatch()) {
        // The new batch starts at position 0, but Bof stays false because records came before it.
        moveTo(0, false, false);
        afterMove(true);
    } else {
        // Next on the last record only sets Eof; the cursor stays there and no event is sent.
        mEof = true;
    }
}

void TDataSet::Prior() {
    checkBrowseMode();
    checkBidirectional();
    if (mCur > 0) {
        moveTo(mCur - 1, false, false);
        afterMove(true);
    } else {
        mBof = true;
    }
}

int TDataSet::MoveBy(int distance) {
    checkBrowseMode();
    checkBidirectional();
    const qsizetype n = visibleCount();
    if (n == 0 || distance == 0) return 0;
    // Limits the target to the records there are. From position 2 of 5 records, a distance of 10
    // goes to 4 and returns 2, and Eof is set because 2 < 10; a distance of 2 lands on the same
    // record without Eof.
    const qsizetype target = std::clamp<qsizetype>(mCur + distance, 0, n - 1);
    const int moved = int(target - mCur);
    const bool eof = distance > 0 && moved < distance;
    const bool bof = distance < 0 && moved > distance;
    moveTo(target, bof, eof);
    if (moved) afterMove(true);
    return moved;
}

int TDataSet::RecNo() const {
    if (!Active()) return 0;
    if (mCur < 0) return 0;
    return int(mBase + mCur + 1);
}

void TDataSet::RecNo(int recNo) {
    checkBrowseMode();
    if (mForward && recNo != RecNo()) checkBidirectional();
    // A number outside the records is ignored, as is the current one.
    if (recNo < 1 || recNo > visibleCount() || recNo - 1 == mCur) return;
    moveTo(recNo - 1, false, false);
    afterMove(true);
}

int TDataSet::RecordCount() const {
    checkActive();
    if (mForward) return int(forwardCount());
    return int(visibleCount());
}

// A record being inserted counts, even when nothing is stored yet.
bool TDataSet::IsEmpty() const { return mState != dsInsert && (!Active() || visibleCount() == 0); }

// ---- editing ----

void TDataSet::Append() { startInsert(TModifyKind::mkAppend); }

void TDataSet::Insert() { startInsert(TModifyKind::mkInsert); }

// A new record after the last (append) or before the current one (insert).
void TDataSet::startInsert(TModifyKind kind) {
    checkBrowseMode();
    checkBidirectional();
    if (mClone) fail(QStringLiteral("Cannot modify a cloned cursor"));
    checkCanModify(kind);
    const bool append = kind == TModifyKind::mkAppend;
    // The new record goes before this store row; -1 puts it at the end, as also happens when
    // Insert finds no current record. mCur is left alone, so Cancel can return to it.
    mInsertAt = !append && mCur >= 0 ? storeRow(mCur) : -1;
    mEdit.assign(size_t(mStore->columnCount()), Cell{});
    mEditing = true;
    mModified = false;
    mState = dsInsert;
    mBof = false;
    mEof = append;
    std::fill(mCalc.begin(), mCalc.end(), Cell{});
    notify(DataEvent::StateChanged);
}

void TDataSet::Edit() {
    checkActive();
    checkBidirectional();
    if (mEditing) return;
    // With no record to edit, Edit starts a new one.
    if (visibleCount() == 0) {
        Insert();
        return;
    }
    if (mClone) fail(QStringLiteral("Cannot modify a cloned cursor"));
    checkCanModify(TModifyKind::mkEdit);
    const qsizetype r = storeRow(mCur);
    // Edits work on this copy, so Cancel only has to drop it.
    mEdit.resize(size_t(mStore->columnCount()));
    for (int c = 0; c < mStore->columnCount(); ++c) mEdit[size_t(c)] = mStore->cellAt(r, c);
    mEditing = true;
    mModified = false;
    mState = dsEdit;
    notify(DataEvent::StateChanged);
}

void TDataSet::Post() {
    checkActive();
    if (!mEditing) fail(QStringLiteral("Dataset not in edit or insert mode"));
    // Checked before anything is written, so a missing value leaves the record still in edit.
    for (const auto& f : mFields)
        if (f->mKind == fkData && f->mRequired && f->mCol >= 0 && cellIsNull(mEdit[size_t(f->mCol)]))
            fail(QStringLiteral("Field '%1' must have a value").arg(f->FieldName()));
    RowStore::Builder b(*mStore);
    for (int c = 0; c < mStore->columnCount(); ++c) b.setCell(c, mEdit[size_t(c)]);
    qsizetype row;
    if (mState == dsEdit) {
        row = storeRow(mCur);
        ownRows().replace(row, b);
        mFaults.clear();
    } else if (mInsertAt < 0) {
        ownRows().append(b);
        if (!mForward) mFaults.clear();
        row = mStore->rowCount() - 1;
    } else {
        ownRows().insert(mInsertAt, b);
        mFaults.clear();
        row = mInsertAt;
    }
    const bool inserted = mState == dsInsert;
    mEditing = false;
    mModified = false;
    mEdit.clear();
    mState = dsBrowse;
    // The hook receives the store row, after the row is written and the state is back to browse.
    recordPosted(row, inserted);
    qsizetype pos = row;
    if (mUseView) {
        rebuildView();
        // mView is in ascending row order, so the posted row can be found by binary search. If the
        // filter now hides it, the cursor stays near its old position.
        auto it = std::lower_bound(mView.begin(), mView.end(), row);
        if (it != mView.end() && *it == row) pos = it - mView.begin();
        else pos = std::min<qsizetype>(mCur, visibleCount() - 1);
    }
    const qsizetype n = visibleCount();
    moveTo(n ? std::max<qsizetype>(pos, 0) : -1, n == 0, n == 0);
    afterMove(false);
}

// Does nothing when no edit is in progress.
void TDataSet::Cancel() {
    if (!mEditing) return;
    mEditing = false;
    mModified = false;
    mEdit.clear();
    mState = dsBrowse;
    const qsizetype n = visibleCount();
    moveTo(n ? std::clamp<qsizetype>(mCur, 0, n - 1) : -1, n == 0, n == 0);
    afterMove(false);
}

void TDataSet::Delete() {
    checkActive();
    checkBidirectional();
    // Deleting a record that was never posted just abandons it.
    if (mState == dsInsert) {
        Cancel();
        return;
    }
    if (mClone) fail(QStringLiteral("Cannot modify a cloned cursor"));
    checkCanModify(TModifyKind::mkDelete);
    if (mEditing) Cancel();
    if (visibleCount() == 0) fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const qsizetype row = storeRow(mCur);
    ownRows().remove(row);
    mFaults.clear();
    if (mUseView) {
        // The view is adjusted without filtering again: with rows {1, 4, 6}, deleting row 4 leaves
        // {1, 5}, since later rows move up by one.
        mView.erase(mView.begin() + mCur);
        for (auto& v : mView)
            if (v > row) --v;
    }
    const qsizetype n = visibleCount();
    // The position now holds the record that followed, or the new last one if the last was
    // deleted.
    moveTo(n ? std::min(mCur, n - 1) : -1, n == 0, n == 0);
    afterMove(true);
}

// ---- values ----

bool TDataSet::readCell(const TField& f, Cell& out) const {
    // False means there is no value to read: closed, no current record or no column. During an
    // edit, data fields read from mEdit, not from the store.
    if (mState == dsInactive) return false;
    if (f.mKind != fkData) {
        if (f.mCalcIndex < 0 || size_t(f.mCalcIndex) >= mCalc.size()) return false;
        out = mCalc[size_t(f.mCalcIndex)];
        return true;
    }
    if (f.mCol < 0) return false;
    if (mEditing) {
        out = mEdit[size_t(f.mCol)];
        return true;
    }
    if (mCur < 0) return false;
    out = mStore->cellAt(storeRow(mCur), f.mCol);
    return true;
}

// Reads the stored row directly, so values of an edit in progress are not seen.
Cell TDataSet::cellAtRow(const TField& f, qsizetype row) const {
    if (f.mCol < 0) return {};
    return mStore->cellAt(row, f.mCol);
}

void TDataSet::writeCell(const TField& f, Cell c) {
    checkActive();
    if (f.mReadOnly) databaseError(QStringLiteral("Field '%1' cannot be modified").arg(f.FieldName()));
    if (f.mKind != fkData) {
        // A calculated value can be set inside OnCalcFields or during an edit, and it does not
        // mark the record as modified.
        if (mState != dsCalcFields && !mEditing) fail(QStringLiteral("Dataset not in edit or insert mode"));
        if (f.mCalcIndex >= 0 && size_t(f.mCalcIndex) < mCalc.size()) mCalc[size_t(f.mCalcIndex)] = std::move(c);
        return;
    }
    // OnCalcFields may not change data fields, even when it runs during an edit.
    if (!mEditing || mState == dsCalcFields) fail(QStringLiteral("Dataset not in edit or insert mode"));
    mEdit[size_t(f.mCol)] = std::move(c);
    mModified = true;
    notify(DataEvent::RecordChanged);
}

rt::Variant TDataSet::valueAt(int recNo, int fieldIndex) const {
    checkActive();
    const TField* f = Fields(fieldIndex);
    // A forward-only read holds one batch: records outside it read null.
    recNo -= int(mBase);
    if (recNo < 1 || recNo > visibleCount()) return rt::Variant::Null();
    // The current record is read through its field, so edited and calculated values show.
    // Calculated values exist only for that record, so for others they read null.
    if (recNo - 1 == mCur) return f->AsVariant();
    if (f->mKind != fkData) return rt::Variant::Null();
    return f->variantOf(cellAtRow(*f, storeRow(recNo - 1)));
}

// ---- filter ----

void TDataSet::compileFilter() {
    if (mFiltered && !mFilter.trimmed().isEmpty()) mFilterExpr = FilterExpr::compile(mFilter, *this);
    else mFilterExpr.reset();
}

// Lists the matching store rows in ascending order, an order Post depends on. It does not move
// mCur, so the caller must place the cursor afterwards.
void TDataSet::rebuildView() {
    mView.clear();
    mUseView = mFilterExpr != nullptr;
    if (!mUseView) return;
    for (qsizetype r = 0; r < mStore->rowCount(); ++r)
        if (mFilterExpr->matches(*mStore, r)) mView.push_back(r);
}

void TDataSet::Filter(const QString& expression) {
    if (expression != mFilter) setFilterPart(mFilter, expression, Active() && mFiltered);
}

void TDataSet::Filtered(bool filtered) {
    if (filtered != mFiltered) setFilterPart(mFiltered, filtered, Active());
}

// Sets the filter text or the switch; when that changes the records in view, the new filter
// is compiled first (a bad one leaves the old in place and raises) and the view rebuilt.
template <class T>
void TDataSet::setFilterPart(T& part, T value, bool refilter) {
    // With no effect on the records in view, the value is just stored; Open compiles the filter
    // later.
    if (!refilter) {
        part = std::move(value);
        return;
    }
    checkBrowseMode();
    checkBidirectional();
    // compileFilter reads the members, so the new value has to be in place first; on failure the
    // old one is put back.
    T old = std::exchange(part, std::move(value));
    try {
        compileFilter();
    } catch (...) {
        part = std::move(old);
        throw;
    }
    rebuildView();
    // The old position means nothing in the new view, so the cursor goes to the first record.
    First();
}

// Scans the visible records from the first and stops at the first match. Without a match the
// cursor stays where it is, though a pending edit has already been posted or cancelled.
bool TDataSet::Locate(const QString& keyFields, const rt::Variant& keyValues, uint8_t options) {
    checkBrowseMode();
    checkBidirectional();
    std::vector<const TField*> fields;
    for (const QString& part : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (name.isEmpty()) continue;
        const TField* f = FieldByName(name);
        if (f->mKind != fkData) fail(QStringLiteral("Field '%1' is not a data field").arg(name));
        fields.push_back(f);
    }
    if (fields.empty()) fieldNotFound(keyFields);
    if (!keyValues.IsArray() && fields.size() > 1)
        fail(QStringLiteral("Locate needs one value per key field (%1)").arg(keyFields));
    std::vector<Cell> keys;
    keys.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const rt::Variant& v = keyValues.IsArray() ? keyValues[int(i)] : keyValues;
        const auto k = keyCellFor(fields[i]->mStorage, v);
        // A value that cannot become a key for the field's storage matches no record, so the
        // search ends without an error.
        if (!k) return false;
        keys.push_back(*k);
    }
    const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options & loPartialKey;
    const qsizetype n = visibleCount();
    for (qsizetype pos = 0; pos < n; ++pos) {
        const qsizetype row = storeRow(pos);
        bool all = true;
        for (size_t i = 0; all && i < fields.size(); ++i) {
            const int col = fields[i]->mCol;
            const Cell& key = keys[i];
            // A null key matches only null cells. Otherwise, with loPartialKey and
            // loCaseInsensitive, the key "ca" matches the text "Caja"; partial matching applies to
            // text columns alone.
            if (cellIsNull(key)) {
                all = mStore->isNull(row, col);
            } else if (mStore->isNull(row, col)) {
                all = false;
            } else if (partial && mStore->kind(col) == Storage::Text) {
                all = mStore->textAt(row, col).startsWith(std::get<QString>(key), cs);
            } else {
                const auto c = compareStored(*mStore, row, col, key, cs);
                all = c && *c == 0;
            }
        }
        if (all) {
            moveTo(pos, false, false);
            afterMove(true);
            return true;
        }
    }
    return false;
}

// ---- notifications ----

void TDataSet::EnableControls() {
    // Calls nest, and a surplus one is ignored. Events held back in the meantime become a single
    // DataSetChanged when the count reaches zero.
    if (mDisableCount == 0) return;
    if (--mDisableCount == 0 && mPendingNotify) {
        mPendingNotify = false;
        for (SDataSource* s : mSources) s->dataEvent(DataEvent::DataSetChanged);
    }
}

void TDataSet::notify(DataEvent e) {
    if (mSources.empty()) return;
    if (mDisableCount > 0) {
        mPendingNotify = true;
        return;
    }
    for (SDataSource* s : mSources) s->dataEvent(e);
}

void TDataSet::attach(SDataSource* s) {
    // Attaching a source twice has no effect, so it does not get events in duplicate.
    if (std::find(mSources.begin(), mSources.end(), s) == mSources.end()) mSources.push_back(s);
}

void TDataSet::detach(SDataSource* s) { mSources.erase(std::remove(mSources.begin(), mSources.end(), s), mSources.end()); }

} // namespace data
