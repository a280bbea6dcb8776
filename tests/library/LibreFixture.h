#pragma once

#include "appserver/ServerFixture.h"

#include "library/UGnLibre.h"

#include "data/SQuery.h"
#include "runtime/DateTime.h"

#include <QStringList>
#include <memory>

namespace qvtest {

/// The library module over a private demo database (SQLite or PostgreSQL): `db` is the
/// caller's connection the log runs on, `check` a second session to look at the tables.
class LibreTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db = demo->open();
        check = demo->open();
        lib = std::make_unique<TDtmGnLibre>(nullptr);
    }
    void TearDown() override {
        lib.reset();
        check.reset();
        db.reset();
        ServerTest::TearDown();
    }

    void iniciar(const QString& programa = QStringLiteral("QNmPlimo"), int32_t hilo = 0) {
        lib->InicLog(programa, 1, 77, db.get(), QStringLiteral("ADMIN"), rt::EncodeDate(2020, 10, 31), QString(), hilo);
    }

    /// One column of a statement's rows, as text.
    QStringList columna(const QString& sql) const {
        data::SQuery q;
        q.Connection = check.get();
        q.SQL = {sql};
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) out << (q.Fields(0)->IsNull() ? QStringLiteral("<null>") : q.Fields(0)->AsString());
        return out;
    }
    QStringList textosLog() const {
        return columna(QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE WHERE COD_EMPR = 1 ORDER BY RMT_ERRO"));
    }

    std::unique_ptr<data::SDatabase> db;
    std::unique_ptr<data::SDatabase> check;
    std::unique_ptr<TDtmGnLibre> lib;
};

} // namespace qvtest
