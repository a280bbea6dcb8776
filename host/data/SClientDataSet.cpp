/*
 * Supplies records to the inherited Open from one of three sources: a packet parked in mPending, a
 * full load from the remote server, or a forward-only stream. The in-memory loaders all end in
 * LoadFromPacket, which parks the packet and calls Open, so openData is the one place where rows
 * enter. In a forward-only read mStream outlives openData and serves the later fetches and counts
 * until closeData drops it.
 */
#include "SClientDataSet.h"

#include "runtime/AtomicFile.h"
#include "runtime/Exceptions.h"

#include <QFile>

namespace data {

SClientDataSet::SClientDataSet(QObject* parent) : TDataSet(parent) {}
SClientDataSet::~SClientDataSet() = default;

DataPacket SClientDataSet::openData() {
    // A parked packet wins even when ProviderName is set. It is moved out and used once, so a
    // later reopen asks the provider or fails.
    if (mPending) {
        DataPacket p = std::move(*mPending);
        mPending.reset();
        return p;
    }
    if (ProviderName.isEmpty()) fail(QStringLiteral("Missing data provider or data packet"));
    if (!RemoteServer) fail(QStringLiteral("Remote server not assigned"));
    if (!Unidirectional && !KeepFaults) return RemoteServer->AppServer()->AS_GetRecords(ProviderName, CommandText, mParams);
    if (!Unidirectional) {
        // Every batch of the read, its rows copied as they are stored (the batch's memory
        // then serves the reader again), its faults renumbered in the whole load; the read
        // ends with it.
        std::unique_ptr<RecordStream> stream = RemoteServer->AppServer()->AS_OpenRecords(ProviderName, CommandText, mParams);
        DataPacket p(stream->Fields());
        std::vector<RowFault> faults;
        for (RowBatch b; stream->Next(b);) {
            // Taken before the rows are appended: with 500 rows already loaded, a fault at row 3
            // of this batch becomes row 503.
            const qsizetype base = p.Rows.rowCount();
            for (RowFault& f : b.faults) {
                f.row += base;
                faults.push_back(std::move(f));
            }
            p.Rows.appendCopy(b.rows);
            b.faults.clear();
        }
        stream.reset();
        keepFaults(std::move(faults));
        return p;
    }
    std::unique_ptr<RecordStream> stream = RemoteServer->AppServer()->AS_OpenRecords(ProviderName, CommandText, mParams);
    DataPacket p(stream->Fields());
    RowBatch first;
    // When the read has no first batch, the packet still carries the fields, with zero rows.
    if (stream->Next(first)) p.Rows = std::move(first.rows);
    openForward(std::move(first.faults));
    mStream = std::move(stream);
    return p;
}

bool SClientDataSet::fetchRows(RowBatch& out) { return mStream && mStream->Next(out); }

int64_t SClientDataSet::forwardCount() const { return mStream ? mStream->RecordCount() : 0; }

// Without a stream the count is the known value 0.
bool SClientDataSet::forwardCountKnown() const { return !mStream || mStream->RecordCountKnown(); }

void SClientDataSet::closeData() { mStream.reset(); }

int SClientDataSet::Execute() {
    if (ProviderName.isEmpty()) fail(QStringLiteral("Missing data provider or data packet"));
    if (!RemoteServer) fail(QStringLiteral("Remote server not assigned"));
    return RemoteServer->AppServer()->AS_Execute(ProviderName, CommandText, mParams);
}

void SClientDataSet::CreateDataSet() {
    std::vector<TFieldDef> defs;
    if (HasPersistentFields()) {
        for (int i = 0; i < FieldCount(); ++i) {
            const TField* f = Fields(i);
            // Only fkData fields become columns of the new table.
            if (f->FieldKind() == fkData) defs.push_back(TFieldDef{f->FieldName(), f->DataType(), f->Size(), f->Required()});
        }
    } else {
        defs = FieldDefs().list();
    }
    if (defs.empty()) fail(QStringLiteral("No fields defined. Cannot create dataset"));
    LoadFromPacket(DataPacket(std::move(defs)));
}

void SClientDataSet::EmptyDataSet() { clearRows(); }

DataPacket SClientDataSet::Data() const {
    checkActive();
    DataPacket p;
    p.Fields = columns();
    p.Rows = rows().clone();
    return p;
}

void SClientDataSet::LoadFromPacket(DataPacket packet) {
    Close();
    mPending = std::move(packet);
    try {
        Open();
    } catch (...) {
        // If Open fails before openData takes the packet, it would otherwise stay parked and be
        // served by the next Open.
        mPending.reset();
        throw;
    }
}

QString SClientDataSet::XMLData() const {
    if (!Active()) return QString();
    return QString::fromUtf8(writeXmlPacket(columns(), rows()));
}

// The text is parsed before LoadFromPacket closes anything, so a parse error leaves the current
// records as they were.
void SClientDataSet::setXMLData(const QString& xml) { LoadFromPacket(readXmlPacket(xml.toUtf8())); }

void SClientDataSet::SaveToFile(const QString& fileName) const {
    checkActive();
    rt::AtomicFile out(fileName);
    out.write(writeXmlPacket(columns(), rows()));
    out.commit();
}

void SClientDataSet::LoadFromFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw rt::EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    const QByteArray xml = f.readAll();
    // readAll has no error result of its own and may return only part of the file, so the state is
    // checked before parsing.
    if (f.error() != QFileDevice::NoError)
        throw rt::EInOutError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, f.errorString()));
    LoadFromPacket(readXmlPacket(xml));
}

} // namespace data
