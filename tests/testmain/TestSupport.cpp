/*
 * Points process-wide settings, the folder in QUORVAT_DIR and the zone in TZ, at test values while
 * a scope object lives, then restores them. Setting a variable is not enough: the matching reload
 * call must follow it, on the way in and on the way out. Scopes over the same variable must end in
 * reverse order, as each puts back the value it found.
 */
#include "TestSupport.h"

#include "runtime/DateTime.h"
#include "runtime/Regional.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace qvtest {

// qgetenv gives an empty array both for an unset variable and for an empty one, so mHadOld records
// which to restore.
SettingsDir::SettingsDir() : mOld(qgetenv("QUORVAT_DIR")), mHadOld(qEnvironmentVariableIsSet("QUORVAT_DIR")) {
    QDir(mDir.path()).mkpath(QStringLiteral("Version"));
    qputenv("QUORVAT_DIR", mDir.path().toLocal8Bit());
    rt::reloadFormatSettings();
}

SettingsDir::~SettingsDir() {
    if (mHadOld)
        qputenv("QUORVAT_DIR", mOld);
    else
        qunsetenv("QUORVAT_DIR");
    rt::reloadFormatSettings();
}

TimeZoneScope::TimeZoneScope(const char* zone) : mOld(qgetenv("TZ")), mHadOld(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    rt::RefreshLocalZone();
}

TimeZoneScope::~TimeZoneScope() {
    if (mHadOld)
        qputenv("TZ", mOld);
    else
        qunsetenv("TZ");
    rt::RefreshLocalZone();
}

QDateTime bogotaNow() {
    // 03:00 UTC becomes 22:00 of the day before; the result is then labelled UTC so that no zone
    // conversion touches it.
    const QDateTime utc = QDateTime::currentDateTimeUtc().addSecs(-5 * 3600);
    return QDateTime(utc.date(), utc.time(), Qt::UTC);
}

void SettingsDir::writeTextos(const QByteArray& content) {
    writeFile(mDir.path() + QStringLiteral("/Version/Textos.ini"), content);
    rt::reloadFormatSettings();
}

void SettingsDir::writeConexiones(const QByteArray& content) {
    writeFile(mDir.path() + QStringLiteral("/Conexiones.ini"), content);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file " + path.toStdString());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read test file " + path.toStdString());
    return f.readAll();
}

QString pgConnInfo() { return QString::fromLocal8Bit(qgetenv("QUORVAT_TEST_PG")); }

} // namespace qvtest
