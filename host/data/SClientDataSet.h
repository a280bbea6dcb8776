#pragma once

#include "DataSet.h"
#include "Param.h"
#include "RecordStream.h"
#include "SDCOMConnection.h"

#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

namespace data {

/// The client data set. Two ways to get records:
/// - remote: with ProviderName set, Open asks RemoteServer's application server for that
///   provider's rows (IAppServer::AS_GetRecords with CommandText and Params) and holds all
///   of them; the remote connection connects on demand;
/// - in memory: CreateDataSet makes an empty table from the declared fields (or, without
///   any, from FieldDefs); LoadFromFile / setXMLData load a data packet.
/// - forward only: with Unidirectional set as well, Open reads the provider's rows as a
///   forward-only read (IAppServer::AS_OpenRecords): one batch is held at a time (see
///   TDataSet, forward only), RecordCount is the count of the read, and a stored value a
///   column cannot hold is a RecordFault of its record instead of a failure of Open.
///   A walk sets Unidirectional before Open (a BeforeOpen handler may), then walks as
///   usual (First right after Open, then Next until Eof), asks RecordFault() of each
///   record, and ends the server's read (AS_EndRead) or closes the data set when done;
///   the rows are read on the server's thread while it walks.
/// Either way the records are then local: Append/Insert/Edit/Post/Delete change only the
/// local copy. Close discards them (a packet must be loaded again). Company and
/// SAuditFields are kept for the callers and change nothing.
///
/// Errors (rt::EDatabaseError, "<Name>: " in front when named): Open with neither provider
/// nor loaded data: "Missing data provider or data packet"; a provider without a remote
/// server: "Remote server not assigned"; CreateDataSet without field definitions:
/// "No fields defined. Cannot create dataset"; a bad packet: "Invalid data packet: ..."
/// (the data set stays closed); everything the server raises. File errors of
/// SaveToFile / LoadFromFile are rt::EInOutError naming the file.
class SClientDataSet : public TDataSet {
    Q_OBJECT
public:
    explicit SClientDataSet(QObject* parent = nullptr);
    ~SClientDataSet() override;

    QString ProviderName;
    QPointer<SDCOMConnection> RemoteServer;
    QString CommandText;
    /// The statement as lines; kept beside CommandText for whoever reads it.
    QStringList SQL;
    int Company = 0;
    bool SAuditFields = false;
    /// Open reads the provider's rows forward only (takes effect at the next Open).
    bool Unidirectional = false;
    /// Open loads every row (not forward only) through the provider's forward read, so a
    /// stored value a column cannot hold is a RecordFault of its record, as in a forward
    /// read, instead of a failure of Open (takes effect at the next Open).
    bool KeepFaults = false;

    TParams& Params() { return mParams; }
    const TParams& Params() const { return mParams; }
    TParam* ParamByName(const QString& name) const { return mParams.ParamByName(name); }

    /// Opens an empty in-memory table (closing the data set first).
    void CreateDataSet();
    /// Deletes every record of the open data set.
    void EmptyDataSet();
    /// Runs CommandText through the provider as a statement without rows.
    int Execute();

    /// The open data as a packet, and loading one (closes, then opens on its rows).
    DataPacket Data() const;
    void LoadFromPacket(DataPacket packet);
    /// XML data packet (format in DataPacket.h); an empty text when closed.
    QString XMLData() const;
    void setXMLData(const QString& xml);
    void SaveToFile(const QString& fileName) const;
    void LoadFromFile(const QString& fileName);

protected:
    DataPacket openData() override;
    bool fetchRows(RowBatch& out) override;
    int64_t forwardCount() const override;
    bool forwardCountKnown() const override;
    void closeData() override;

private:
    TParams mParams;
    std::unique_ptr<RecordStream> mStream;
    std::optional<DataPacket> mPending;
};

} // namespace data
