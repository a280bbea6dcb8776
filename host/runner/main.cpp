// quorvat-run: the suite's process runner (window mode and batch mode).

#include "BatchRun.h"
#include "Conciliar.h"
#include "Host.h"
#include "HostWindow.h"
#include "RunnerOptions.h"
#include "StartError.h"
#include "Verify.h"

#include "runtime/StandardStreams.h"
#include "runtime/Version.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include "BuildCommit.h"

#include <QApplication>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>

namespace {

constexpr int kStartFailed = 3;

void fail(const QString& message) { rt::writeLine(stderr, (QStringLiteral("quorvat-run: ") + message).toLocal8Bit()); }

// The executable's folder, where the installation's plug-in folder is found: read before Qt
// starts, since the options depend on the plug-in.
QString binDir() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

// "quorvat-run 1.0.0 (commit 74c0b3b1a2c4)"; without the commit when the build did not know it.
QString versionLine() {
    const QString commit = QStringLiteral(QV_BUILD_COMMIT);
    return QStringLiteral("quorvat-run ") + rt::productVersion() +
           (commit.isEmpty() ? QString() : QStringLiteral(" (commit %1)").arg(commit)) + QLatin1Char('\n');
}

} // namespace

int main(int argc, char** argv) {
    // A reader that goes away (a pipe into head) must not kill the run half-way, before its
    // files are complete: the write fails instead, and the run ends with status 1 and why.
    std::signal(SIGPIPE, SIG_IGN);
    // The options are read before Qt sees them: quorvat-run takes only its own.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    // The plug-in's batch steps are options too: its table is read first.
    const QStringList pluginDirs = runner::defaultPluginDirs(binDir());
    runner::KnownSteps steps = runner::stepsForArguments(args, pluginDirs);
    runner::RunnerOptions options;
    try {
        options = runner::parseOptions(args, steps);
    } catch (const runner::UnknownOption& e) {
        // A step option of a plug-in whose file is not there: the file is what is wrong.
        const QString falta = steps.empty() ? runner::missingPlugin(args, pluginDirs) : QString();
        fail((falta.isEmpty() ? e.Message() : QStringLiteral("Plug-in file not found: ") + falta) +
             QStringLiteral("\nTry 'quorvat-run --help'."));
        return kStartFailed;
    } catch (const runner::StartError& e) {
        fail(e.Message() + QStringLiteral("\nTry 'quorvat-run --help'."));
        return kStartFailed;
    }
    if (options.help) {
        // Without a PROGRAM, the steps of the plug-ins installed.
        if (steps.empty()) steps = runner::installedSteps(args, pluginDirs);
        std::fputs(runner::usage(steps).toLocal8Bit().constData(), stdout);
        return runner::outputFailed(stdout) ? 1 : 0;
    }
    if (options.version) {
        std::fputs(versionLine().toLocal8Bit().constData(), stdout);
        return runner::outputFailed(stdout) ? 1 : 0;
    }
    if (options.verificar) return runner::verifyCommand(*options.verificar, stdout);
    if (options.conciliar) return runner::conciliarCommand(options, stdout);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (options.batch) {
            qputenv("QT_QPA_PLATFORM", "offscreen");  // batch mode needs no display
        } else if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            fail(QStringLiteral("No display to open the window on (set DISPLAY, or use --batch)"));
            return kStartFailed;
        }
    }

    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Scheduled and scripted runs often have no login session; give Qt the private
        // folder it would pick itself, so it has nothing to warn about on standard error.
        const QByteArray dir = QByteArray("/tmp/runtime-") + QByteArray::number(::getuid());
        if (::mkdir(dir.constData(), 0700) == 0 || errno == EEXIST) {
            struct stat st{};
            if (::stat(dir.constData(), &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
                qputenv("XDG_RUNTIME_DIR", dir);
        }
    }

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("QuorvaT"));

    auto* app_ = ui::Application();
    app_->setBatch(options.batch);
    runner::RunnerDialogs* batchDialogs = nullptr;
    if (options.batch) {
        auto d = std::make_unique<runner::RunnerDialogs>();
        batchDialogs = d.get();
        ui::setDialogs(std::move(d));
    }

    int status = 0;
    {
        runner::Host host(options);
        try {
            host.start(QApplication::applicationDirPath());
            if (options.batch) {
                runner::BatchRun run(host.form(), host.plugin().batchSteps(), host.options(), *batchDialogs);
                status = run.run();
            } else {
                runner::HostWindow window;
                window.embed(host.form(), host.plugin().CambiarTamano);
                window.show();
                QApplication::exec();
                host.stop();
            }
        } catch (const runner::StartError& e) {
            fail(e.Message());
            status = kStartFailed;
        }
        host.stop();
    }
    app_->DestroyComponents();
    // Batch mode's lines are what a script reads, and its reasons what a person reads:
    // losing either is a failure of the run. Both streams are checked, each told.
    if (options.batch) {
        const bool outputLost = runner::outputFailed(stdout);
        const bool errorsLost = runner::outputFailed(stderr);
        if ((outputLost || errorsLost) && status == 0) status = 1;
    }
    return status;
}
