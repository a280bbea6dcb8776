#include "RunnerOptions.h"

#include "StartError.h"

#include <QDir>
#include <QFileInfo>
#include <pwd.h>
#include <unistd.h>

#ifndef QV_PLUGIN_DIR_FROM_BIN
#define QV_PLUGIN_DIR_FROM_BIN "../lib/quorvat/plugins"
#endif

namespace runner {

namespace {

bool isBatchStep(const QString& name) {
    return name == QLatin1String("--fecha") || name == QLatin1String("--ruta") || name == QLatin1String("--tipo") ||
           name == QLatin1String("--errores") || name == QLatin1String("--puente") ||
           name == QLatin1String("--comprobantes") || name == QLatin1String("--balance");
}

int readInt(const QString& option, const QString& value, int min, int max) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (!ok || n < min || n > max || value.trimmed() != value)
        throw StartError(QStringLiteral("Invalid value '%1' for %2 (expected an integer from %3 to %4)")
                             .arg(value, option).arg(min).arg(max));
    return n;
}

} // namespace

RunnerOptions parseOptions(const QStringList& args) {
    RunnerOptions o;
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        o.help = true;
        return o;
    }
    static const QStringList valued = {
        QStringLiteral("--alias"),    QStringLiteral("--protocolo"), QStringLiteral("--servidor"),
        QStringLiteral("--usuario"),  QStringLiteral("--empresa"),   QStringLiteral("--parametros"),
        QStringLiteral("--plugins"),  QStringLiteral("--fecha"),     QStringLiteral("--ruta"),
        QStringLiteral("--tipo"),     QStringLiteral("--errores"),   QStringLiteral("--puente"),
        QStringLiteral("--verificar"), QStringLiteral("--balance")};
    QStringList steps, batchOnly;
    bool endOfOptions = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!endOfOptions && a.startsWith(QLatin1Char('-')) && !a.startsWith(QLatin1String("--")) && a.size() > 1)
            throw StartError(QStringLiteral("Unknown option '%1'").arg(a));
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
        if (a == QLatin1String("--comprobantes")) {
            o.comprobantes = true;
            steps << a;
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
        if (!valued.contains(name)) {
            if (name == QLatin1String("--clave") || name == QLatin1String("--password"))
                throw StartError(QStringLiteral("The password is not an option: set it in the environment variable QUORVAT_CLAVE"));
            throw StartError(QStringLiteral("Unknown option '%1'").arg(name));
        }
        if (!inline_) {
            if (i + 1 >= args.size()) throw StartError(QStringLiteral("Option %1 needs a value").arg(name));
            value = args[++i];
        }
        if (isBatchStep(name)) steps << name;
        if (name == QLatin1String("--alias")) o.alias = value;
        else if (name == QLatin1String("--protocolo")) o.protocolo = value;
        else if (name == QLatin1String("--servidor")) o.servidor = value;
        else if (name == QLatin1String("--usuario")) o.usuario = value;
        else if (name == QLatin1String("--empresa")) o.empresa = readInt(name, value, -32768, 32767);
        else if (name == QLatin1String("--parametros")) o.parametros = value;
        else if (name == QLatin1String("--plugins")) o.pluginsDir = value;
        else if (name == QLatin1String("--fecha")) o.fecha = value;
        else if (name == QLatin1String("--ruta")) o.ruta = value;
        else if (name == QLatin1String("--tipo")) o.tipo = readInt(name, value, 0, 2);
        else if (name == QLatin1String("--puente")) o.puente = value;
        else if (name == QLatin1String("--verificar")) {
            if (value.isEmpty()) throw StartError(QStringLiteral("Option --verificar needs a manifest file"));
            o.verificar = value;
        } else if (name == QLatin1String("--errores")) {
            if (value.isEmpty()) throw StartError(QStringLiteral("Option --errores needs a file name"));
            o.errores = value;
        } else if (name == QLatin1String("--balance")) {
            if (value.isEmpty()) throw StartError(QStringLiteral("Option --balance needs a file name"));
            o.balance = value;
        }
    }
    if (o.verificar) {
        if (args.size() != (args.contains(QStringLiteral("--verificar")) ? 2 : 1))
            throw StartError(QStringLiteral("Option --verificar takes no other option or PROGRAM"));
        return o;
    }
    if (!o.batch && !steps.isEmpty())
        throw StartError(QStringLiteral("Option %1 is a batch step: it needs --batch").arg(steps.first()));
    if (!o.batch && !batchOnly.isEmpty())
        throw StartError(QStringLiteral("Option %1 needs --batch").arg(batchOnly.first()));
    if (o.program.isEmpty()) throw StartError(QStringLiteral("No PROGRAM given (for example QNmPlimo)"));
    if (o.alias.isEmpty()) throw StartError(QStringLiteral("Option --alias needs a value"));
    return o;
}

QString usage() {
    return QStringLiteral(
        "Usage: quorvat-run [options] PROGRAM\n"
        "\n"
        "Loads a process plug-in, hands it the session and embeds its window, or drives the\n"
        "window without a display (--batch).\n"
        "\n"
        "PROGRAM is a program code such as QNmPlimo (the plug-in file CNmPlimo.odql is looked\n"
        "up in the plug-in folder) or the path of a plug-in file.\n"
        "\n"
        "Session:\n"
        "  --alias NAME        connection alias, a section of Conexiones.ini (default DEMO)\n"
        "  --protocolo TEXT    connection protocol (default local)\n"
        "  --servidor TEXT     server (default empty)\n"
        "  --usuario CODE      user, also the host's user code (default: the login name, upper case)\n"
        "  --empresa N         company, also the application's tag (default 1)\n"
        "  --parametros TEXT   the parameter text (default empty)\n"
        "  QUORVAT_CLAVE       (environment) the password; it is never an option\n"
        "  QUORVAT_TOKEN       (environment) the web service's bearer token; never printed or written\n"
        "  --plugins DIR       plug-in folder (default: lib/quorvat/plugins of the installation)\n"
        "\n"
        "Batch mode (--batch), steps in this order, each as a person would do it:\n"
        "  --fecha TEXT        typed into the process date box, then the query button is pressed\n"
        "  --ruta TEXT         typed into the destination box (a folder, or a .json file)\n"
        "  --tipo 0|1|2        the process type chosen (default 0)\n"
        "                      then the accept button is pressed\n"
        "  --errores FILE      then the errors button is pressed; the error report goes to FILE as PDF\n"
        "  --balance FILE      then the menu item \"Balance de la Exportación\" is chosen: the run's debits,\n"
        "                      credits and movements per account (and what changed since the earlier\n"
        "                      export of the same file) go to FILE as PDF\n"
        "\n"
        "Ledger posting file (batch mode):\n"
        "  --puente TEXT       typed into the bridge-account box after --ruta\n"
        "  --comprobantes      the menu item \"Generar Comprobantes\" is chosen in place of --tipo and\n"
        "                      the accept button: the files NN-Comprobantes go to the --ruta folder.\n"
        "                      The query button is not pressed: the date is only typed, and the item's\n"
        "                      own checks (date, destination, bridge account) stop the run with status 2\n"
        "\n"
        "Every message the run shows is printed on standard output, one line each; every entry of the\n"
        "run's error list is printed on standard error after the final message, one line each. After the final\n"
        "message a run of type 0 or 1 or of the ledger files prints its summary, in the regional number format:\n"
        "  Resumen: 329 movimientos escritos, 0 con errores; débitos 1.234.567,89; créditos 1.234.567,89; diferencia 0,00\n"
        "(movements left out are named when there are any; an unbalanced run shows \"descuadre\", debits\n"
        "less credits, in place of \"diferencia\"; characters the code page lacks, written as \"?\", end it:\n"
        "\"; 3 caracteres escritos como ?\"). Beside each file it writes FILE.manifest.json (the ledger\n"
        "run one Comprobantes.manifest.json for all its files): program,\n"
        "company, user, process date, start and end, type, the summary's counts and totals, the\n"
        "movements, debits and credits of every account written, and the file's name, size, line count\n"
        "and SHA-256. When it replaces the manifest of an earlier export of the same file (same company,\n"
        "date and type) it keeps that export's end and SHA-256s, and the summary is followed by\n"
        "  Sin cambios frente a la exportación anterior (END)\n"
        "or by \"Cambios frente a la exportación anterior (END): N cuentas\" and one line per account\n"
        "whose totals changed:\n"
        "    510506: débitos 1.500,00 → 1.750,00; créditos 0,00 → 0,00\n"
        "(an account that appears or disappears shows 0 on the side it is missing from).\n"
        "\n"
        "  --ensayo            dry run: everything up to writing and posting, but nothing is written or\n"
        "                      posted (the --errores report neither); prints the summary and what would\n"
        "                      have been written or posted. Its status is the run's up to there: it\n"
        "                      cannot foresee a full disk or a service that refuses the post\n"
        "  --reenviar          type 2: post the file even though the record of posts ($QUORVAT_DIR/\n"
        "                      BitacoraEnvios.jsonl) shows it already accepted by the same address; without\n"
        "                      it such a repeat is refused (the window asks instead)\n"
        "  QUORVAT_ESPERA_BITACORA  (environment) seconds a post waits for another run's lock on the\n"
        "                      record of posts before it stops with an error naming it (default 30)\n"
        "\n"
        "quorvat-run --verificar MANIFEST\n"
        "  checks the files a manifest lists (size, line count, SHA-256) and names extra files of its set;\n"
        "  one line per file (correcto, cambiado, falta, sobra), then \"incompleto: MANIFEST (N movimientos\n"
        "  omitidos)\" for a run that did not write every movement; exit 0 when all match and the run was\n"
        "  complete, 1 otherwise\n"
        "\n"
        "Exit status:\n"
        "  0  the run ended with \"Proceso terminado satisfactoriamente\" (--verificar: every file matches)\n"
        "  1  the run ended with \"Proceso terminado con errores\" (also after movements that could not be\n"
        "     loaded: the reason comes first), or standard output could not be written\n"
        "     (--verificar: a file differs, the run was incomplete, or the lines could not be written)\n"
        "  2  a check of the form stopped the run (its message was printed)\n"
        "  3  the host could not start: a bad option, the plug-in not found, the database not reachable\n"
        "\n"
        "  --help              prints this text\n");
}

QString loginName() {
    QString name;
    if (const passwd* pw = getpwuid(geteuid())) name = QString::fromLocal8Bit(pw->pw_name);
    if (name.isEmpty()) name = qEnvironmentVariable("USER");
    return name.toUpper();
}

QStringList defaultPluginDirs(const QString& binDir) {
    QStringList dirs;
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
    if (!options.pluginsDir.isEmpty()) return QDir(options.pluginsDir).filePath(file);
    for (const QString& d : defaultDirs)
        if (QFileInfo(QDir(d).filePath(file)).isFile()) return QDir(d).filePath(file);
    return QDir(defaultDirs.value(0)).filePath(file);
}

} // namespace runner
