// Window mode in process: the host loads the plug-in, embeds the window it returns and
// passes its size on; the picture of the embedded form is kept for a look by eye.

#include "proce/DemoSession.h"

#include "runner/Host.h"
#include "runner/HostWindow.h"
#include "runner/StartError.h"

#include "runtime/Regional.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>

namespace {

// Sets up a demo session, a dialog recorder in place of real message boxes, and runner options
// that a test can copy and spoil.
class Embedding : public ::testing::Test {
protected:
    void SetUp() override {
        session.settings().writeTextos("[Regional]\nFormatoFechaCorta=dd/mm/yyyy\n");
        auto rec = std::make_unique<ui::RecordingDialogs>();
        // The raw pointer is taken before the move hands the recorder over; it serves the tests
        // until TearDown puts the former dialogs back.
        dialogs = rec.get();
        saved = ui::setDialogs(std::move(rec));
        options.program = QStringLiteral("QNmPlimo");
        // The plug-ins folder is worked out from the path of the built plug-in file.
        options.pluginsDir = QFileInfo(QStringLiteral(QV_PLUGIN_FILE)).absolutePath();
        options.usuario = QStringLiteral("ADMIN");
    }
    void TearDown() override { ui::setDialogs(std::move(saved)); }

    // A failed ASSERT here leaves this helper only; the calling test goes on.
    static void save(QWidget* w, const char* name) {
        ASSERT_TRUE(QDir().mkpath(QStringLiteral(QV_ARTIFACTS_DIR)));
        const QString path = QStringLiteral(QV_ARTIFACTS_DIR "/") + QString::fromLatin1(name);
        ASSERT_TRUE(w->grab().save(path));
        std::printf("screenshot: %s\n", qPrintable(path));
    }

    qvtest::DemoSession session;
    ui::RecordingDialogs* dialogs = nullptr;
    std::unique_ptr<ui::IDialogs> saved;
    runner::RunnerOptions options;
};

TEST_F(Embedding, TheFormFillsTheHostWindowAndFollowsItsSize) {
    runner::Host host(options);
    host.start(QStringLiteral(QV_BIN_DIR));
    QWidget* form = host.form();
    ASSERT_NE(form, nullptr);
    {
        runner::HostWindow window;
        window.embed(form, host.plugin().CambiarTamano);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(form->parentWidget(), &window);
        // The offscreen screen is 800 pixels wide: the design's 850 came down to it.
        EXPECT_EQ(window.size(), QSize(800, 610));
        EXPECT_EQ(form->geometry(), QRect(0, 0, 800, 610));
        window.resize(850, 610);
        EXPECT_EQ(form->geometry(), QRect(0, 0, 850, 610));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("QuorvaT - Plano Contable Velmor"));
        save(&window, "embedded-form.png");

        // The movements of the demo date, queried as the operator does.
        form->findChild<QLineEdit*>(QStringLiteral("EdtFecProc"))->setText(QStringLiteral("31/10/2020"));
        form->findChild<QAbstractButton*>(QStringLiteral("QVDBQbe1"))->click();
        EXPECT_TRUE(dialogs->messages.isEmpty()) << dialogs->messages.join(QLatin1Char('|')).toStdString();
        QTest::qWait(50);
        save(&window, "embedded-form-movements.png");

        // A larger window gives the grid the room in both directions; the buttons keep
        // their distance from the bottom.
        QWidget* grilla = form->findChild<QWidget*>(QStringLiteral("GrpbxJSON"));
        QWidget* botones = form->findChild<QWidget*>(QStringLiteral("PnlOkCancel"));
        ASSERT_TRUE(grilla && botones);
        const QSize grillaAntes = grilla->size();
        const int botonesAntes = botones->y();
        window.resize(1000, 700);
        EXPECT_EQ(form->size(), QSize(1000, 700));
        EXPECT_EQ(grilla->size(), grillaAntes + QSize(150, 90));
        EXPECT_EQ(botones->y(), botonesAntes + 90);
        // Below the form's least size its controls would hide behind one another; shorter
        // than the design, the work area scrolls.
        window.resize(600, 400);
        EXPECT_EQ(window.size(), QSize(800, 540));
        EXPECT_EQ(form->size(), QSize(800, 540));
    }
    host.stop();
    EXPECT_EQ(ui::Application()->FindComponent(QStringLiteral("FrmNmPlimo")), nullptr);
    EXPECT_EQ(ui::Application()->ComponentCount(), 0);
}

TEST_F(Embedding, StartFailuresAreStartErrors) {
    runner::RunnerOptions bad = options;
    bad.alias = QStringLiteral("NADA");
    runner::Host h1(bad);
    EXPECT_THROW(h1.start(QStringLiteral(QV_BIN_DIR)), runner::StartError);

    // Starting again from the good options leaves the plug-ins folder as the only thing wrong: it
    // points at the settings folder.
    bad = options;
    bad.pluginsDir = session.settings().path();
    runner::Host h2(bad);
    EXPECT_THROW(h2.start(QStringLiteral(QV_BIN_DIR)), runner::StartError);
}

} // namespace
