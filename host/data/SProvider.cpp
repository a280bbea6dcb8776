/*
 * Answers requests in two steps: target picks the query and gives it the request's values, then
 * the caller fetches or executes. An empty command text selects the assigned query, any other text
 * the private mCommand.
 */
#include "SProvider.h"

#include "DataErrors.h"

namespace data {

SProvider::SProvider(QObject* parent) : QObject(parent) {}
SProvider::~SProvider() = default;

SQuery& SProvider::target(const QString& commandText, const TParams& params) {
    if (!DataSet) {
        const QString prefix = objectName().isEmpty() ? QString() : objectName() + QStringLiteral(": ");
        databaseError(prefix + QStringLiteral("No data set assigned to the provider"));
    }
    SQuery* q = DataSet.data();
    if (!commandText.isEmpty()) {
        if (!mCommand) mCommand = std::make_unique<SQuery>();
        // Copied at each request, because the assigned query may have changed its connection
        // since.
        mCommand->Connection = DataSet->Connection;
        const QStringList sql{commandText};
        if (mCommand->SQL != sql) mCommand->SQL = sql;
        q = mCommand.get();
    }
    // Comes after the SQL is set, since Params() rebuilds the parameter list from the current
    // text.
    q->Params().AssignValues(params);
    return *q;
}

DataPacket SProvider::GetRecords(const QString& commandText, const TParams& params) {
    return target(commandText, params).FetchPacket();
}

int SProvider::Execute(const QString& commandText, const TParams& params) {
    SQuery& q = target(commandText, params);
    q.ExecSQL();
    return q.RowsAffected();
}

} // namespace data
