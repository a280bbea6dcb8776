/*
 * Turns one section of the settings file into a ConnectionAlias value without opening a database.
 * The checks run in order (name, section, driver, database), and the first that fails raises its
 * own message, so a returned value has a registered engine and a non-empty database. Optional
 * settings never raise here.
 */
#include "ConnectionAlias.h"

#include "data/Dialect.h"

#include "runtime/Exceptions.h"
#include "runtime/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace appserver {

ConnectionAlias resolveAlias(const QString& alias, const QString& iniPath) {
    const QString name = alias.trimmed();
    if (name.isEmpty()) throw rt::EDatabaseError(QStringLiteral("No connection alias given (the session names none)"));
    const QFileInfo file(iniPath);
    // Settings files are UTF-8 when they carry a byte-order mark, else the regional code page.
    const rt::TIniFile ini(iniPath);
    if (!ini.SectionExists(name)) {
        QString msg = QStringLiteral("Connection alias '%1' is not defined in %2").arg(name, iniPath);
        if (!file.exists()) msg += QStringLiteral(" (the file does not exist)");
        throw rt::EDatabaseError(msg);
    }
    ConnectionAlias a;
    // Keeps the caller's spelling, trimmed, not that of the section header.
    a.Alias = name;
    const QString driver = ini.ReadString(name, QStringLiteral("Driver"), QString());
    const data::Dialect* dialect = data::Dialect::find(driver);
    if (!dialect)
        throw rt::EDatabaseError(QStringLiteral("Connection alias '%1' in %2: driver '%3' is not supported (use %4)")
                                     .arg(name, iniPath, driver, data::Dialect::names().join(QStringLiteral(" or "))));
    // Stores the dialect's own spelling, so "sqlite" and "SQLite" in the file give equal values
    // when aliases are compared.
    a.Driver = dialect->name();
    a.Database = ini.ReadString(name, QStringLiteral("Database"), QString());
    if (a.Database.isEmpty())
        throw rt::EDatabaseError(QStringLiteral("Connection alias '%1' in %2 names no Database").arg(name, iniPath));
    // A relative file is taken from the settings folder, never from wherever the host was started.
    if (dialect->databaseIsFile() && QFileInfo(a.Database).isRelative())
        a.Database = QDir(file.absolutePath()).filePath(a.Database);
    bool ok = false;
    const int timeout = ini.ReadString(name, QStringLiteral("BusyTimeout"), QString()).toInt(&ok);
    // A missing, non-numeric or negative value leaves -1 in place; "0" is accepted and stored as
    // 0.
    if (ok && timeout >= 0) a.BusyTimeout = timeout;
    a.JournalMode = ini.ReadString(name, QStringLiteral("JournalMode"), QString());
    return a;
}

} // namespace appserver
