#pragma once

#include "DataPacket.h"
#include "Field.h"
#include "FieldDef.h"
#include "FieldTypes.h"
#include "RowBatch.h"
#include "RowStore.h"

#include "runtime/Variant.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace data {

class SDataSource;
class FilterExpr;

/// Locate options.
enum TLocateOption : uint8_t { loCaseInsensitive = 1, loPartialKey = 2 };

/// The change a subclass is asked to allow.
enum class TModifyKind : uint8_t { mkAppend, mkInsert, mkEdit, mkDelete };

/// What a data set tells its data sources.
enum class DataEvent : uint8_t { DataSetChanged, RecordChanged, Scrolled, StateChanged };

/// A field name as a data set's name index holds it: letter case ignored.
struct FieldNameKey {
    QString name;
};
bool operator==(const FieldNameKey& a, const FieldNameKey& b) noexcept;
size_t qHash(const FieldNameKey& key, size_t seed = 0) noexcept;

/// The data set: an ordered set of records held in memory, a current record, fields that
/// read and write it, the browse/edit/insert states, filtering and searching. Subclasses
/// say where the records come from (SQuery: a statement on a database; SClientDataSet: an
/// application-server provider, a data packet, or an in-memory table).
///
/// Fields: persistent fields are declared with AddField before opening and are the only
/// fields exposed, in declaration order; result columns without a declared field stay
/// hidden. Without declared fields, one field per result column is created at Open (and
/// dropped at Close). FieldByName and FindField ignore letter case.
///
/// Calculated fields: whenever a record becomes current (Open, First, Next, Prior, Last,
/// MoveBy, RecNo, Locate, and after Post, Cancel, Delete or a filter change) their values
/// are cleared and OnCalcFields runs with State() == dsCalcFields; it may write calculated
/// fields only. An error raised by OnCalcFields propagates out of the operation that moved
/// (the move has happened; an error during Open closes the data set again).
///
/// Errors (rt::EDatabaseError; "<Name>: " starts the message when the data set has a name,
/// except for the two not-found messages):
/// - "Field 'X' not found": FieldByName, Locate, a filter naming an unknown field, and an
///   Open whose result lacks a declared data field (the data set stays closed);
/// - "Cannot perform this operation on a closed dataset": navigation, editing, Locate;
/// - "Cannot perform this operation on an open dataset": AddField, ClearFields;
/// - "Dataset not in edit or insert mode": Post, or a field write, in browse state;
/// - "Cannot perform this operation on an empty dataset": Delete with no record;
/// - "Field 'X' must have a value": Post with a required field null;
/// - "Invalid filter expression '...': <reason>";
/// - whatever the subclass's Open raises (the data set stays closed).
/// Destroying an open data set runs no events (AfterClose is not called).
///
/// Forward only (unidirectional): a subclass may open the records as a read that goes one
/// way (openForward, then fetchRows hands each further batch): the data set then holds one
/// batch, Next past its last record takes the next one, RecNo counts on across batches and
/// RecordCount is the count the read gave (which may come in after the first batch:
/// RecordCountKnown says whether it has, and RecordCount waits for it). Only Open, First
/// while on the first batch, Next and reading the fields are allowed; anything that would go back, search or change
/// raises "Operation not allowed on a unidirectional dataset". valueAt reads null outside
/// the batch held. RecordFault tells a record whose stored value did not read.
class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* parent = nullptr);
    ~TDataSet() override;

    QString Name() const { return objectName(); }
    void Name(const QString& name) { setObjectName(name); }

    // ---- fields ----
    /// Declares a persistent field (data set closed). Size: characters of a text type.
    TField& AddField(const QString& name, TFieldType type, int size = 0, TFieldKind kind = fkData);
    /// Removes the persistent fields (data set closed).
    void ClearFields();
    bool HasPersistentFields() const { return mPersistent; }
    int FieldCount() const { return int(mFields.size()); }
    /// The field at `index` (0-based); EListError "List index out of bounds (n)" outside.
    TField* Fields(int index) const;
    TField* FieldByName(const QString& name) const;
    TField* FindField(const QString& name) const;
    /// Field definitions: those of the open result (or of the last one), or those an
    /// in-memory table is created from.
    TFieldDefs& FieldDefs() { return mFieldDefs; }
    const TFieldDefs& FieldDefs() const { return mFieldDefs; }

    // ---- opening ----
    bool Active() const { return mState != dsInactive; }
    void Active(bool active) { active ? Open() : Close(); }
    void Open();
    /// Cancels a pending edit or insert, releases the records, runs AfterClose.
    void Close();
    /// Opens this data set as a cursor of its own over the records `source` holds open
    /// (loaded whole, not forward only, in browse state): the same rows in the same order
    /// and filter, read in place, with a current record, calculated fields and events of
    /// its own. Moving either never moves the other. Fields are declared as the source's
    /// when this data set declares none. The clone changes no record (Append, Edit, ...
    /// raise "Cannot modify a cloned cursor"); a later change or close of the source leaves
    /// the clone's rows as they were. BeforeOpen and openData are not called; AfterOpen is.
    void CloneCursor(const TDataSet& source);
    TDataSetState State() const { return mState; }

    // ---- navigation ----
    void First();
    void Next();
    void Prior();
    void Last();
    /// Moves up to `distance` records; returns how many it moved (signed).
    int MoveBy(int distance);
    bool Eof() const { return mEof; }
    bool Bof() const { return mBof; }
    /// 1-based number of the current record among the visible ones; 0 when there is none.
    int RecNo() const;
    void RecNo(int recNo);
    /// Records that pass the filter.
    int RecordCount() const;
    /// Whether RecordCount answers without waiting (false only while the count of a
    /// forward-only read is still under way).
    bool RecordCountKnown() const { return !mForward || forwardCountKnown(); }
    bool IsEmpty() const;
    /// Whether the records are read forward only.
    bool IsUniDirectional() const { return mForward; }
    /// The stored value of the current record that its column's type could not hold, in a
    /// forward-only read or a load that keeps its faults (its field then reads null);
    /// nullptr when there is none. A change of the records (Post, Delete) drops them.
    const RowFault* RecordFault() const;
    /// The same for record `recNo` (1-based, visible), without moving (for grids).
    const RowFault* RecordFaultAt(int recNo) const;

    // ---- editing ----
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return mModified; }

    // ---- filtering and searching ----
    /// Filter text: comparisons of a field with a literal (=, <>, <, >, <=, >=; texts in
    /// single quotes, '' for a quote; numbers; IS NULL / IS NOT NULL), joined by AND / OR,
    /// NOT and parentheses. Field names ignore letter case; so does AND/OR.
    /// Comparisons with a null field are false.
    QString Filter() const { return mFilter; }
    void Filter(const QString& expression);
    bool Filtered() const { return mFiltered; }
    void Filtered(bool filtered);
    /// Moves to the first visible record whose fields `keyFields` (names separated by ";")
    /// equal `keyValues` (one variant, or a variant array with one value per field; null
    /// matches null); returns false and stays put when none does. Comparison is exact
    /// (letter case included) unless `options` says otherwise; keys are data fields.
    bool Locate(const QString& keyFields, const rt::Variant& keyValues, uint8_t options = 0);

    // ---- controls ----
    void DisableControls() { ++mDisableCount; }
    /// Re-enables notifications; when the count returns to zero the data sources are told
    /// that everything may have changed.
    void EnableControls();
    bool ControlsDisabled() const { return mDisableCount > 0; }

    /// Value of a data field in any visible record, without moving (for grids);
    /// calculated fields read null except on the current record.
    rt::Variant valueAt(int recNo, int fieldIndex) const;

    // ---- events ----
    /// Runs before the records are fetched by Open (not when the data set is already open);
    /// an error it raises leaves the data set closed.
    std::function<void(TDataSet*)> BeforeOpen;
    std::function<void(TDataSet*)> AfterOpen;
    std::function<void(TDataSet*)> AfterClose;
    std::function<void(TDataSet*)> AfterScroll;
    std::function<void(TDataSet*)> OnCalcFields;

protected:
    /// Produces the records and their column definitions for Open. Raises on failure;
    /// the data set is still closed then.
    virtual DataPacket openData() = 0;
    /// Called after the records are released at Close.
    virtual void closeData() {}
    /// From openData: the records come forward only; the packet openData returns is the
    /// first batch (with `faults`); forwardCount gives the records of the whole read.
    void openForward(std::vector<RowFault> faults);
    /// From openData of a whole load: the faults of its stored values (rows() order).
    void keepFaults(std::vector<RowFault> faults) { mFaults = std::move(faults); }
    /// The records of the whole forward-only read (may wait for them to be counted), and
    /// whether that answer is in.
    virtual int64_t forwardCount() const { return 0; }
    virtual bool forwardCountKnown() const { return true; }
    /// The next batch of a forward-only read (never empty); false when the read is over.
    /// Raises what the read raises.
    virtual bool fetchRows(RowBatch& /*out*/) { return false; }
    /// Whether Append/Insert/Edit/Delete are allowed; raises otherwise.
    virtual void checkCanModify(TModifyKind) const {}
    /// After Post stored a record at `storeRow` (inserted or replaced).
    virtual void recordPosted(qsizetype /*storeRow*/, bool /*inserted*/) {}
    /// A stored value (rows() order), for subclasses that write records elsewhere.
    Cell rowCell(qsizetype storeRow, int col) const { return mStore->cellAt(storeRow, col); }

    /// The open records (all of them, filter ignored) and their definitions; for saving.
    const RowStore& rows() const { return *mStore; }
    const std::vector<TFieldDef>& columns() const { return mColumns; }
    /// Empties the records of an open data set.
    void clearRows();
    /// Removes stored rows (rows() order) of an open data set, cancelling any edit.
    void removeRows(std::vector<qsizetype> storeRows);
    /// Raises "<Name>: msg" as EDatabaseError.
    [[noreturn]] void fail(const QString& message) const;
    void checkActive() const;

private:
    friend class TField;
    friend class SDataSource;
    friend class FilterExpr;

    void bindFields();
    void unbind();
    void rebuildNameIndex();
    void rebuildView();
    void compileFilter();
    template <class T>
    void setFilterPart(T& part, T value, bool refilter);
    void startInsert(TModifyKind kind);
    qsizetype visibleCount() const { return mUseView ? qsizetype(mView.size()) : mStore->rowCount(); }
    qsizetype storeRow(qsizetype pos) const { return mUseView ? mView[size_t(pos)] : pos; }
    void moveTo(qsizetype pos, bool bof, bool eof);
    void afterMove(bool scrolled);
    void calculate();
    void checkBrowseMode();
    void checkBidirectional() const;
    bool nextBatch();
    void nameFaults();
    void notify(DataEvent e);
    bool readCell(const TField& f, Cell& out) const;
    /// The stored row holding the current value of data field `f` when it can be read in
    /// place (browse state, a current record); -1 otherwise.
    qsizetype directRow(const TField& f) const {
        if (mEditing || mCur < 0 || f.mCol < 0 || f.mKind != fkData || mState == dsInactive) return -1;
        return storeRow(mCur);
    }
    Cell cellAtRow(const TField& f, qsizetype storeRow) const;
    void writeCell(const TField& f, Cell c);
    bool matches(const TField& f, qsizetype row, const rt::Variant& key, uint8_t options) const;
    void attach(SDataSource* s);
    void detach(SDataSource* s);

    TDataSetState mState = dsInactive;
    std::vector<std::unique_ptr<TField>> mFields;
    std::vector<std::unique_ptr<TField>> mDynamicCache;   // fields of the last result, reused
    bool mPersistent = false;
    std::vector<TField*> mCalcFields;
    TFieldDefs mFieldDefs;
    std::vector<TFieldDef> mColumns;
    // The records; shared with the cursors cloned from this data set, and copied before
    // this one changes them while a clone still reads them (ownRows).
    std::shared_ptr<RowStore> mStore = std::make_shared<RowStore>();
    RowStore& ownRows();
    bool mClone = false;  // opened by CloneCursor: reads, never changes, the shared records
    std::vector<Cell> mCalc;
    std::vector<Cell> mEdit;
    bool mEditing = false;       // mEdit holds the record being edited or inserted
    bool mModified = false;
    qsizetype mCur = -1;         // visible position of the current record
    qsizetype mInsertAt = -1;    // store row an inserted record goes before; -1 appends
    bool mBof = true;
    bool mEof = true;
    bool mUseView = false;
    std::vector<qsizetype> mView;
    QString mFilter;
    bool mFiltered = false;
    std::unique_ptr<FilterExpr> mFilterExpr;
    int mDisableCount = 0;
    bool mPendingNotify = false;
    std::vector<SDataSource*> mSources;
    QHash<FieldNameKey, TField*> mNameIndex;
    // Forward-only read: records before the batch held, the read's count, the faults of
    // the batch, and the columns each batch is converted in (declared fields of another
    // storage than the result's).
    bool mForward = false;
    qsizetype mBase = 0;
    RowStore mSpent;   // the batch read before the one held, handed back with the next fetch
    std::vector<RowFault> mFaults;
    struct Retype {
        int col;
        Storage from;
        Storage to;
        QString name;
    };
    std::vector<Retype> mRetypes;
};

/// Keeps a data set's controls from following it while it lives (a walk the grids need not
/// show movement by movement); re-enables them on every path out.
class ControlsPaused {
public:
    explicit ControlsPaused(TDataSet& ds) : mDs(ds) { mDs.DisableControls(); }
    ~ControlsPaused() { mDs.EnableControls(); }
    ControlsPaused(const ControlsPaused&) = delete;
    ControlsPaused& operator=(const ControlsPaused&) = delete;

private:
    TDataSet& mDs;
};

} // namespace data
