#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "runtime/Exceptions.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>

using namespace ui;

TEST(Application, TagCarriesTheCompanyInItsLow16Bits) {
    Application()->setTag(0x30007);
    EXPECT_EQ(currentCompany(), 7);
    Application()->setTag(1);
    EXPECT_EQ(currentCompany(), 1);
}

TEST(Application, OwnedComponentsAreFoundByName) {
    auto* m = new QObject(Application());
    m->setObjectName(QStringLiteral("DtmPrueba"));
    EXPECT_EQ(Application()->FindComponent(QStringLiteral("DtmPrueba")), m);
    EXPECT_EQ(Application()->FindComponent(QStringLiteral("dtmprueba")), nullptr);
    delete m;
    EXPECT_EQ(Application()->FindComponent(QStringLiteral("DtmPrueba")), nullptr);
}

TEST(Application, ProcessMessagesDeliversPendingEvents) {
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    Application()->ProcessMessages();
    EXPECT_TRUE(fired);
}

TEST(Dialogs, RecorderAndExceptionsRouteThroughTheService) {
    auto* rec = new RecordingDialogs;
    auto old = setDialogs(std::unique_ptr<IDialogs>(rec));
    Application()->ShowException(rt::Exception(QStringLiteral("Formato de fecha no válido")));
    rec->folderAnswers << QStringLiteral("/tmp/out");
    QString folder = QStringLiteral("unchanged");
    EXPECT_TRUE(dialogs().SelectDirectory(QStringLiteral("Seleccione una carpeta de destino"), folder));
    EXPECT_EQ(folder, QStringLiteral("/tmp/out"));
    EXPECT_FALSE(dialogs().SelectDirectory(QStringLiteral("otra"), folder));
    EXPECT_EQ(folder, QStringLiteral("/tmp/out"));
    EXPECT_EQ(rec->messages, QStringList{QStringLiteral("Formato de fecha no válido")});
    EXPECT_EQ(rec->folderTitles.size(), 2);
    setDialogs(std::move(old));
}

TEST(Dialogs, BatchPrintsOneLinePerMessage) {
    // Capture standard output through a pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    BatchDialogs batch;
    batch.ShowMessage(QStringLiteral("Proceso terminado con errores"));
    batch.ShowMessage(QStringLiteral("Año"));
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(fds[1]);
    char buf[256] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    ASSERT_GT(n, 0);
    EXPECT_EQ(QString::fromUtf8(buf, int(n)), QStringLiteral("Proceso terminado con errores\nAño\n"));
    QString folder;
    EXPECT_FALSE(batch.SelectDirectory(QStringLiteral("x"), folder));
}
