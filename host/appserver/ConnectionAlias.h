#pragma once

#include <QString>

namespace data { class SDatabase; }

namespace appserver {

/// Where a connection alias leads: one section of Conexiones.ini.
///
///     [DEMO]
///     Driver=SQLite                  ; a registered engine (data/Dialect.h): SQLite or PG,
///                                    ; letter case ignored
///     Database=/srv/quorvat/demo.db  ; a file (relative: to the folder of Conexiones.ini),
///                                    ; or a PostgreSQL connection string without the password
///     BusyTimeout=5000               ; optional, SQLite: ms a locked file is waited for
///     JournalMode=WAL                ; optional, SQLite: journal mode set at connect (a
///                                    ; property of the file; WAL halves the cost of a lookup)
struct ConnectionAlias {
    QString Alias;
    QString Driver;      ///< the engine's name as its dialect spells it: "SQLite", "PG"
    QString Database;
    int BusyTimeout = -1;   ///< -1: the data layer's default
    QString JournalMode;    ///< empty: the file's own

    bool operator==(const ConnectionAlias&) const = default;
};

/// Resolves `alias` (letter case ignored) in the settings file `iniPath`.
///
/// Errors (rt::EDatabaseError): an empty alias: "No connection alias given (the session
/// names none)"; an alias without a section: "Connection alias 'X' is not defined in
/// <file>" (with " (the file does not exist)" when it is missing); a section without a
/// Database: "Connection alias 'X' in <file> names no Database"; a driver with no dialect
/// registered: "Connection alias 'X' in <file>: driver 'Y' is not supported (use SQLite
/// or PG)" (the registered names).
ConnectionAlias resolveAlias(const QString& alias, const QString& iniPath);

/// Gives a closed connection the settings of `alias`: driver and database, then those of
/// the user, password, busy time-out and journal mode that the engine takes
/// (Dialect::takesSetting: user and password on PostgreSQL, time-out and journal mode on
/// SQLite); empty ones are left out. Opens nothing.
void applyAlias(data::SDatabase& db, const ConnectionAlias& alias, const QString& user, const QString& password);

} // namespace appserver
