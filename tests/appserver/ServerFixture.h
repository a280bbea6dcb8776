#pragma once

#include "appserver/DemoDatabase.h"
#include "testmain/Engines.h"
#include "testmain/TestSupport.h"

#include "data/SDCOMConnection.h"

#include <gtest/gtest.h>
#include <memory>

namespace qvtest {

/// A demo database per test on each engine of the tests, an alias "DEMO" for it in a
/// private Conexiones.ini, the session pointing at it (protocol local, user ADMIN, a
/// sentinel password), the application server installed, and a remote connection `conn`.
class ServerTest : public ::testing::TestWithParam<const Engine*> {
protected:
    void SetUp() override;
    void TearDown() override;
    const Engine& engine() const { return *GetParam(); }

    static constexpr const char* kPassword = "Centinela-7f3a";

    std::unique_ptr<SettingsDir> settings;
    std::unique_ptr<DemoDatabase> demo;
    std::unique_ptr<data::SDCOMConnection> conn;
};

} // namespace qvtest

#define QV_SERVER_TEST_SUITE(Suite) QV_ENGINE_SUITE(Drivers, Suite)
