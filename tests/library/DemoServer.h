#pragma once

#include "testmain/Engines.h"

#include "data/SDCOMConnection.h"
#include "data/SDatabase.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

namespace qvtest {

/// The demo payroll database (db/create-demo, through tests/appserver's DemoDatabase),
/// built once per test process and engine: an SQLite file in a temporary folder, or a
/// private database in the test run's PostgreSQL cluster (dropped when the tests end).
/// Returns the SDatabase parameters of a connection to it. Raises std::runtime_error when
/// it cannot be built.
QStringList demoDatabaseParams(const Engine& engine = referenceEngine());
/// A private copy of the SQLite demo (for tests that write), in `folder`.
QStringList demoSqliteCopy(const QString& folder);

/// The host's application server (host/appserver) over `dbParams` while it lives: an alias
/// of its own in Conexiones.ini of the current settings folder, the session globals naming
/// it, and a remote connection already connected to it. `calls` counts the requests per
/// provider made through that connection.
class DemoServerScope {
public:
    explicit DemoServerScope(const QStringList& dbParams);
    ~DemoServerScope();
    DemoServerScope(const DemoServerScope&) = delete;
    DemoServerScope& operator=(const DemoServerScope&) = delete;

    data::SDCOMConnection connection;
    std::shared_ptr<QMap<QString, int>> calls = std::make_shared<QMap<QString, int>>();
};

} // namespace qvtest
