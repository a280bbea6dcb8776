#pragma once

#include <QByteArray>
#include <QDateTime>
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

/// The process's time zone is `zone` (TZ) while the object lives; the clock follows at once.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone);
    ~TimeZoneScope();
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    QByteArray mOld;
    bool mHadOld;
};

/// The zone the clock tests run in, and its wall clock now, reckoned from UTC without the
/// system's clock code: Bogota keeps UTC-5 all year.
inline constexpr const char* kBogota = "America/Bogota";
QDateTime bogotaNow();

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
