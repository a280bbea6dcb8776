#pragma once

#include "appserver/DemoDatabase.h"
#include "testmain/TestSupport.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace qvtest {

/// What a process form needs to run in a test: a private demo SQLite database, a settings
/// folder whose Conexiones.ini names it under the alias DEMO, the session globals pointing
/// at it (protocol local, user ADMIN, company 1 in the application's tag) and the
/// application server installed. Everything is put back when the object goes.
class DemoSession {
public:
    DemoSession();
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    const DemoDatabase& database() const { return *mDb; }
    SettingsDir& settings() { return *mSettings; }

private:
    std::unique_ptr<DemoDatabase> mDb;
    std::unique_ptr<SettingsDir> mSettings;
};

/// A suite whose cases share one DemoSession: made before the first case, gone after the
/// last (building the demo database for every case would be slow).
class DemoSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session = new DemoSession; }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }

    static DemoSession* session;
};

} // namespace qvtest
