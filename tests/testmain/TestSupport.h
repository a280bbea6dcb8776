#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace qvtest {

/// A private settings folder: QUORVAT_DIR points at it while the object lives, and the
/// regional settings are reloaded from it.
class SettingsDir {
public:
    SettingsDir();
    ~SettingsDir();
    QString path() const { return mDir.path(); }
    /// Writes $QUORVAT_DIR/Version/Textos.ini (and reloads the regional settings).
    void writeTextos(const QByteArray& content);
    void writeConexiones(const QByteArray& content);

private:
    QTemporaryDir mDir;
    QByteArray mOld;
    bool mHadOld;
};

void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

/// libpq connection string of the throwaway cluster scripts/test starts, or empty.
QString pgConnInfo();

} // namespace qvtest

/// Skips a PostgreSQL test when no server was started; fails it when the test script asked
/// for one (QUORVAT_REQUIRE_PG=1), so CI never passes by skipping.
#define QV_REQUIRE_PG()                                                        \
    do {                                                                       \
        if (qvtest::pgConnInfo().isEmpty()) {                                  \
            if (qgetenv("QUORVAT_REQUIRE_PG") == "1")                          \
                FAIL() << "QUORVAT_TEST_PG is not set";                         \
            GTEST_SKIP() << "no PostgreSQL server (run through scripts/test)"; \
        }                                                                      \
    } while (0)
