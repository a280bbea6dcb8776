/*
 * Turns the command line into a RunnerOptions, in two passes, because which options exist depends
 * on the plug-in the line itself names. The first pass, preScan(), knows only the host's options;
 * it collects possible PROGRAM arguments, whose files stepsForArguments() finds with pluginPath()
 * and reads for their steps. The second, parseOptions(), takes those steps as `known` and does the
 * strict reading, throwing StartError on the first thing that does not fit. missingPlugin() and
 * installedSteps() reuse the first pass for error and help texts.
 */
#include "RunnerOptions.h"

#include "StartError.h"
#include "Usage.h"

#include "runtime/Exceptions.h"
#include "runtime/TrialBalance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pwd.h>
#include <unistd.h>

#ifndef QV_PLUGIN_DIR_FROM_BIN
// A build may define its own path; it is taken relative to the folder of the executable, see
// defaultPluginDirs().
#define QV_PLUGIN_DIR_FROM_BIN "../lib/quorvat/plugins"
#endif

namespace runner {

namespace {

// Blanks around the number are refused too: " 5" reads as 5 and may be in range, but differs from
// its trimmed form. Both limits are inclusive.
int readInt(const QString& option, const QString& value, int min, int max) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (!ok || n < min || n > max || value.trimmed() != value)
        throw StartError(QStringLiteral("Invalid value '%1' for %2 (expected an integer from %3 to %4)")
                             .arg(value, option).arg(min).arg(max));
    return n;
}

// What the arguments say before any plug-in is read: the --plugins folder, and the
// arguments that may be PROGRAM (none of them a value of one of the host's options).
struct PreScan {
    QString pluginsDir;
    QStringList programs;
};

// Plug-in options are unknown here and count as switches, so their values land among the
// candidates. In "--batch --fecha 20240131 QNmPlimo" both 20240131 and QNmPlimo are collected; the
// first leads to C0240131.odql and drops out later if no such file exists. This pass reports no
// errors; parseOptions() does that.
PreScan preScan(const QStringList& args) {
    PreScan l;
    bool endOfOptions = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (endOfOptions || !a.startsWith(QLatin1Char('-')) || a.size() == 1) {
            l.programs << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            endOfOptions = true;
            continue;
        }
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        const QString name = eq > 0 ? a.left(eq) : a;
        // A repeated --plugins replaces the earlier one, as it does in parseOptions(), so both
        // passes look in the same folder.
        if (name == QLatin1String("--plugins")) {
            if (eq > 0) l.pluginsDir = a.mid(eq + 1);
            else if (i + 1 < args.size()) l.pluginsDir = args[i + 1];
        }
        if (eq > 0 || !optionTakesValue(name.toStdString())) continue;
        i += name == QLatin1String("--conciliar") ? 2 : 1;  // its manifest and trial balance
    }
    return l;
}

// A plug-in file is a shared object: nothing else is opened to read its steps.
bool isSharedObject(const QString& path) {
    QFile f(path);
    // The first four bytes decide, not the file's extension. The literal is split in two because
    // "\x7fELF" would take the E as another hexadecimal digit of the escape.
    return QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("\x7f" "ELF", 4);
}

void addSteps(KnownSteps& known, const QString& path, const QString& program) {
    if (!isSharedObject(path)) return;
    const auto steps = readBatchSteps(QFile::encodeName(path).toStdString());
    if (!steps.empty()) known.push_back(PluginSteps{program.toStdString(), steps});
}

} // namespace

// Each plug-in is stored under the argument exactly as typed, which is the text parseOptions()
// later compares with PROGRAM. The temporary RunnerOptions carries just the two fields
// pluginPath() reads.
KnownSteps stepsForArguments(const QStringList& args, const QStringList& defaultDirs) {
    const PreScan l = preScan(args);
    KnownSteps known;
    for (const QString& candidate : l.programs) {
        RunnerOptions o;
        o.program = candidate;
        o.pluginsDir = l.pluginsDir;
        addSteps(known, pluginPath(o, defaultDirs), candidate);
    }
    return known;
}

QString missingPlugin(const QStringList& args, const QStringList& defaultDirs) {
    const PreScan l = preScan(args);
    if (l.programs.isEmpty()) return QString();
    QString path;
    for (const QString& candidate : l.programs) {
        RunnerOptions o;
        o.program = candidate;
        o.pluginsDir = l.pluginsDir;
        path = pluginPath(o, defaultDirs);
        // One existing candidate is enough to answer "nothing missing", even if it stands before
        // others that do not exist.
        if (QFileInfo(path).isFile()) return QString();
    }
    return path;  // PROGRAM comes last
}

KnownSteps installedSteps(const QStringList& args, const QStringList& defaultDirs) {
    QString dir = preScan(args).pluginsDir;
    // Once `dir` is set the remaining defaults are passed over. A folder given with --plugins is
    // kept without a test for existence, and one that does not exist simply lists no files.
    for (const QString& d : defaultDirs)
        if (dir.isEmpty() && QFileInfo(d).isDir()) dir = d;
    KnownSteps known;
    if (dir.isEmpty()) return known;
    const QDir folder(dir);
    for (const QString& f : folder.entryList({QStringLiteral("*.odql")}, QDir::Files, QDir::Name))
        addSteps(known, folder.filePath(f), QString());
    return known;
}

RunnerOptions parseOptions(const QStringList& args, const KnownSteps& known) {
    RunnerOptions o;
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        o.help = true;
        return o;
    }
    if (args.contains(QStringLiteral("--version"))) {
        o.version = true;
        return o;
    }
    QStringList stepsGiven, batchOnly, reconciling;
    qsizetype reconcilingArgs = 0;  // what --conciliar and its options take of the arguments
    bool endOfOptions = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // "-h" was handled above, so what gets here with a single dash is unknown. A lone "-"
        // passes and is taken as PROGRAM.
        if (!endOfOptions && a.startsWith(QLatin1Char('-')) && !a.startsWith(QLatin1String("--")) && a.size() > 1)
            throw UnknownOption(a);
        if (endOfOptions || !a.startsWith(QLatin1String("--"))) {
            if (!o.program.isEmpty())
                throw StartError(QStringLiteral("Unexpected argument '%1': only one PROGRAM is run").arg(a));
            o.program = a;
            continue;
        }
        if (a == QLatin1String("--")) {
            endOfOptions = true;
            continue;
        }
        if (a == QLatin1String("--batch")) {
            o.batch = true;
            continue;
        }
        if (a == QLatin1String("--ensayo") || a == QLatin1String("--reenviar")) {
            (a == QLatin1String("--ensayo") ? o.ensayo : o.reenviar) = true;
            batchOnly << a;
            continue;
        }
        QString name = a, value;
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        const bool inline_ = eq > 0;
        if (inline_) {
            name = a.left(eq);
            value = a.mid(eq + 1);
        }
        // The host's own options first: a plug-in's step never stands for one of them.
        const std::string key = name.toStdString();
        const proce::BatchStep* step = isDocumentedOption(key) ? nullptr : findStep(known, key);
        // A switch written with "=" skips this branch and fails at the next test as an unknown
        // option, because it takes no value.
        if (step && !step->value && !isChoice(*step) && !inline_) {
            // A switch.
            o.steps.insert(name, QString());
            stepsGiven << name;
            continue;
        }
        if (!(step ? step->value || isChoice(*step) : optionTakesValue(key))) {
            if (name == QLatin1String("--clave") || name == QLatin1String("--password"))
                throw StartError(QStringLiteral("The password is not an option: set it in the environment variable QUORVAT_CLAVE"));
            throw UnknownOption(name);
        }
        if (!inline_) {
            if (i + 1 >= args.size()) throw StartError(QStringLiteral("Option %1 needs a value").arg(name));
            // The next argument is taken as it stands, even with a leading dash; that is what lets
            // "--empresa -5" work.
            value = args[++i];
        }
        if (step) {
            // The number is written back in plain form, so "02" is stored as "2". With 4 choices
            // the accepted range is 0 to 3.
            if (isChoice(*step)) value = QString::number(readInt(name, value, 0, step->choices - 1));
            else if (step->phase == proce::BatchPhase::Report && value.isEmpty())
                throw StartError(QStringLiteral("Option %1 needs a file name").arg(name));
            o.steps.insert(name, value);
            stepsGiven << name;
            continue;
        }
        if (name == QLatin1String("--conciliar") || name == QLatin1String("--columnas") || name == QLatin1String("--prefijo") ||
            name == QLatin1String("--conciliacion")) {
            // Counts the arguments this mode accounts for, to be compared with the total after the
            // loop. "--conciliar M S.csv --prefijo=gastos:" gives 2 for the option and manifest, 1
            // more for the trial balance and 1 for the inline option: 4 of 4. An added --batch
            // would make it 4 of 5, which is refused.
            reconciling << name;
            reconcilingArgs += inline_ ? 1 : 2;
        }
        if (name == QLatin1String("--alias")) o.alias = value;
        else if (name == QLatin1String("--protocolo")) o.protocolo = value;
        else if (name == QLatin1String("--servidor")) o.servidor = value;
        else if (name == QLatin1String("--usuario")) o.usuario = value;
        else if (name == QLatin1String("--empresa")) o.empresa = readInt(name, value, -32768, 32767);
        else if (name == QLatin1String("--parametros")) o.parametros = value;
        else if (name == QLatin1String("--plugins")) o.pluginsDir = value;
        else if (name == QLatin1String("--verificar")) {
            if (value.isEmpty()) throw StartError(QStringLiteral("Option --verificar needs a manifest file"));
            o.verificar = value;
        } else if (name == QLatin1String("--conciliar")) {
            if (value.isEmpty()) throw StartError(QStringLiteral("Option --conciliar needs a manifest file"));
            // The trial balance is the following argument in both spellings, "--conciliar M S.csv"
            // and "--conciliar=M S.csv".
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                throw StartError(QStringLiteral("Option --conciliar needs a manifest and a trial balance file (SALDOS.csv)"));
            o.conciliar = value;
            o.saldos = args[++i];
            ++reconcilingArgs;
        } else if (name == QLatin1String("--columnas")) {
            // Parsed only to check the list, so that a bad one stops the start as a StartError
            // like other bad values; the text itself is what is kept.
            try {
                rt::parseColumns(value);
            } catch (const rt::Exception& e) {
                throw StartError(e.Message());
            }
            o.columnas = value;
        } else if (name == QLatin1String("--prefijo")) {
            if (value.isEmpty()) throw StartError(QStringLiteral("Option --prefijo needs a value"));
            o.prefijo = value;
        } else if (name == QLatin1String("--conciliacion")) {
            if (value.isEmpty()) throw StartError(QStringLiteral("Option --conciliacion needs a file name"));
            o.conciliacion = value;
        }
    }
    if (o.verificar) {
        // The option and its manifest are two arguments when separate and one when joined by "=",
        // so any other total means something else was given.
        if (args.size() != (args.contains(QStringLiteral("--verificar")) ? 2 : 1))
            throw StartError(QStringLiteral("Option --verificar takes no other option or PROGRAM"));
        return o;
    }
    if (!reconciling.isEmpty()) {
        if (!o.conciliar) throw StartError(QStringLiteral("Option %1 needs --conciliar").arg(reconciling.first()));
        if (reconcilingArgs != args.size())
            throw StartError(QStringLiteral(
                "Option --conciliar takes no other option than --columnas, --prefijo and --conciliacion, and no PROGRAM"));
        return o;
    }
    // This and the following checks wait for the end of the loop because --batch and PROGRAM may
    // come after the steps.
    if (!o.batch && !stepsGiven.isEmpty())
        throw StartError(QStringLiteral("Option %1 is a batch step: it needs --batch").arg(stepsGiven.first()));
    if (!o.batch && !batchOnly.isEmpty())
        throw StartError(QStringLiteral("Option %1 needs --batch").arg(batchOnly.first()));
    if (o.program.isEmpty()) throw StartError(QStringLiteral("No PROGRAM given (for example QNmPlimo)"));
    if (o.alias.isEmpty()) throw StartError(QStringLiteral("Option --alias needs a value"));
    // Steps another plug-in of the arguments publishes are not this one's.
    for (const PluginSteps& p : known) {
        // While reading, a step of any candidate plug-in was accepted. Now that PROGRAM is
        // settled, each step given is looked up again in its plug-in alone.
        if (p.program != o.program.toStdString()) continue;
        for (const QString& given : o.steps.keys())
            if (!findStep(KnownSteps{p}, given.toStdString())) throw UnknownOption(given);
    }
    return o;
}

QString usage(const KnownSteps& known) {
    return QString::fromStdString(usageText(known));
}

QString loginName() {
    QString name;
    // The effective user decides; the USER variable is read only when the user database gives no
    // name.
    if (const passwd* pw = getpwuid(geteuid())) name = QString::fromLocal8Bit(pw->pw_name);
    if (name.isEmpty()) name = qEnvironmentVariable("USER");
    return name.toUpper();
}

QStringList defaultPluginDirs(const QString& binDir) {
    QStringList dirs;
    // The build's path goes first. With the default macro both entries clean to the same folder,
    // for example /usr/lib/quorvat/plugins for /usr/bin, and it is listed once.
    for (const QString& rel : {QStringLiteral(QV_PLUGIN_DIR_FROM_BIN), QStringLiteral("../lib/quorvat/plugins")}) {
        const QString d = QDir::cleanPath(binDir + QLatin1Char('/') + rel);
        if (!dirs.contains(d)) dirs << d;
    }
    return dirs;
}

QString pluginPath(const RunnerOptions& options, const QStringList& defaultDirs) {
    const QString& p = options.program;
    if (p.contains(QLatin1Char('/')) || p.endsWith(QLatin1String(".odql"))) return p;
    const QString file = QStringLiteral("C") + p.mid(1) + QStringLiteral(".odql");
    // A folder given by the user is final: the default folders are not tried when the file is not
    // in it.
    if (!options.pluginsDir.isEmpty()) return QDir(options.pluginsDir).filePath(file);
    for (const QString& d : defaultDirs)
        if (QFileInfo(QDir(d).filePath(file)).isFile()) return QDir(d).filePath(file);
    // With no file found, the path in the first default folder is still returned, so that a caller
    // has a file name to report.
    return QDir(defaultDirs.value(0)).filePath(file);
}

} // namespace runner
