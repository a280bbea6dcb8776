#pragma once

#include "PluginSteps.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace runner {

/// The command line of quorvat-run (see usage()).
struct RunnerOptions {
    bool help = false;
    bool version = false;       ///< --version: print the version and run nothing
    QString program;            ///< program code (QNmPlimo) or the path of a plug-in file
    QString pluginsDir;         ///< --plugins; empty: the installation's plug-in folder
    QString alias = QStringLiteral("DEMO");
    QString protocolo = QStringLiteral("local");
    QString servidor;
    QString usuario;            ///< empty until defaulted to the login name
    int empresa = 1;
    QString parametros;
    bool batch = false;
    /// The plug-in's batch steps given (PluginSteps.h): option → value, a switch's empty.
    QMap<QString, QString> steps;
    bool ensayo = false;               ///< --ensayo: dry run
    bool reenviar = false;             ///< --reenviar: post again what was already posted
    std::optional<QString> verificar;  ///< --verificar MANIFEST: check files, run nothing
    std::optional<QString> conciliar;  ///< --conciliar MANIFEST SALDOS.csv: the manifest, run nothing
    QString saldos;                    ///< the trial balance --conciliar compares with ("-": standard input)
    std::optional<QString> columnas;   ///< --columnas: the trial balance's columns
    std::optional<QString> prefijo;    ///< --prefijo: stripped from the books' account names
    std::optional<QString> conciliacion;  ///< --conciliacion FILE: the reconciliation as PDF
};

/// Reads the arguments (without the program name). Options take their value as the next
/// argument or after "=". Raises StartError for an unknown option, a missing or bad value
/// (--empresa: an integer from -32768 to 32767; a step's choice: an integer below its
/// items; a report's file: not empty), a batch step without --batch, a missing or second
/// PROGRAM. --conciliar takes two values (the manifest and the trial balance) and no option
/// but --columnas and --prefijo, which need it. "--help" anywhere wins over everything
/// else, then "--version". The host's options and which of them take a value are those of
/// the usage table (Usage.h); the batch steps those of `known` (stepsForArguments()), and
/// once PROGRAM is known only its own.
RunnerOptions parseOptions(const QStringList& args, const KnownSteps& known = {});

/// The plug-ins whose batch steps `args` may use: those its arguments name as a PROGRAM
/// (a program code or a plug-in file, looked up as pluginPath() does, in the --plugins
/// folder when one is given) that exist and publish steps. A plug-in that cannot be read
/// is left out here; the host tells why when it loads it.
KnownSteps stepsForArguments(const QStringList& args, const QStringList& defaultDirs);

/// When no PROGRAM candidate of `args` names an existing plug-in file: the file the last
/// one names (PROGRAM comes last); else empty. Without its file none of a plug-in's steps
/// is known, so an unknown option is then better told as the missing file.
QString missingPlugin(const QStringList& args, const QStringList& defaultDirs);

/// The plug-ins of the plug-in folder (--plugins among `args`, else the first existing of
/// `defaultDirs`) that publish batch steps, by file name: what --help tells when no
/// argument names a plug-in.
KnownSteps installedSteps(const QStringList& args, const QStringList& defaultDirs);

/// The usage text --help prints (usageText()), with the batch steps of `known`.
QString usage(const KnownSteps& known = {});

/// The login name in upper case (the default user).
QString loginName();

/// The plug-in file PROGRAM names: a path as given (it contains "/" or ends in ".odql"),
/// else the program code's file (its first letter becomes "C", ".odql" appended) in
/// `pluginsDir`, or in the first existing one of `defaultDirs`.
QString pluginPath(const RunnerOptions& options, const QStringList& defaultDirs);

/// The installation's plug-in folders, relative to the executable's folder `binDir`.
QStringList defaultPluginDirs(const QString& binDir);

} // namespace runner
