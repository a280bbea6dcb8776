#pragma once

#include "DataPacket.h"
#include "Param.h"
#include "SQuery.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace data {

/// The provider side of a client data set: runs its query for a request and hands back
/// the rows with their field metadata. A request with an empty command text runs the
/// query's own SQL; one with a text runs that text (on the query's connection) and leaves
/// the query's own SQL as it was. The request's parameters are applied by name (value and
/// type) to the statement's parameters; the others keep their values. The query itself
/// is not opened (no events run on it).
///
/// Errors (rt::EDatabaseError): "<Name>: No data set assigned to the provider", and
/// whatever the statement raises.
class SProvider : public QObject {
    Q_OBJECT
public:
    explicit SProvider(QObject* parent = nullptr);
    ~SProvider() override;

    QString Name() const { return objectName(); }
    void Name(const QString& name) { setObjectName(name); }

    QPointer<SQuery> DataSet;

    DataPacket GetRecords(const QString& commandText, const TParams& params);
    int Execute(const QString& commandText, const TParams& params);

private:
    SQuery& target(const QString& commandText, const TParams& params);

    std::unique_ptr<SQuery> mCommand;   // runs client command texts, prepared once per text
};

} // namespace data
