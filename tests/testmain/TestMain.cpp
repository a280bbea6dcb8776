#include "TestSupport.h"

#include "runtime/Regional.h"

#ifdef QV_TEST_RECORDING_DIALOGS
#include "ui/Dialogs.h"
#endif

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every test binary runs with a real (offscreen) Qt application, a known regional setup and
// a settings folder of its own, so nothing reads the developer's ~/.quorvat.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("QUORVAT_DIR", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    rt::reloadFormatSettings();
#ifdef QV_TEST_RECORDING_DIALOGS
    ui::setDialogs(std::make_unique<ui::RecordingDialogs>());
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
