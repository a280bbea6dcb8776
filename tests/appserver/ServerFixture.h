#pragma once

#include "appserver/DemoDatabase.h"
#include "testmain/TestSupport.h"

#include "data/SDCOMConnection.h"

#include <gtest/gtest.h>
#include <memory>

namespace qvtest {

/// A demo database per test (SQLite or PostgreSQL), an alias "DEMO" for it in a private
/// Conexiones.ini, the session pointing at it (protocol local, user ADMIN, a sentinel
/// password), the application server installed, and a remote connection `conn`.
class ServerTest : public ::testing::TestWithParam<DemoDriver> {
protected:
    void SetUp() override;
    void TearDown() override;
    bool isPg() const { return GetParam() == DemoDriver::PG; }

    static constexpr const char* kPassword = "Centinela-7f3a";

    std::unique_ptr<SettingsDir> settings;
    std::unique_ptr<DemoDatabase> demo;
    std::unique_ptr<data::SDCOMConnection> conn;
};

inline std::string demoParamName(const ::testing::TestParamInfo<DemoDriver>& p) { return demoDriverName(p.param); }

} // namespace qvtest

#define QV_SERVER_TEST_SUITE(Suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Drivers, Suite,                                                              \
                             ::testing::Values(qvtest::DemoDriver::SQLite, qvtest::DemoDriver::PG),       \
                             qvtest::demoParamName)
