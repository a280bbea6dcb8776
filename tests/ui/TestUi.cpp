/*
 * Exercises the application object, with its tag, component registry and handler errors, and the
 * dialog service in its recording, batch and real Qt forms. Tests of the routing install a
 * recorder with setDialogs, drive the code, read what the recorder kept and put the previous
 * service back. Tests of real Qt dialogs queue a zero timer before the blocking call; it fires
 * inside the dialog's own event loop, reads the box and closes it, so the call can return. The
 * application object and the installed service are shared by the whole process, so tests undo what
 * they change there.
 */
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/SaveDialog.h"
#include "runtime/Exceptions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

using namespace ui;

TEST(Application, TagCarriesTheCompanyInItsLow16Bits) {
    // 0x30007 has 3 in its high half and 0x0007 in its low 16 bits, so the company is 7 and the 3
    // must not leak into it. The second tag has an empty high half and gives 1 unchanged.
    Application()->setTag(0x30007);
    EXPECT_EQ(currentCompany(), 7);
    Application()->setTag(1);
    EXPECT_EQ(currentCompany(), 1);
}

TEST(Application, OwnedComponentsAreFoundByName) {
    auto* m = new QObject(Application());
    m->setObjectName(QStringLiteral("DtmPrueba"));
    EXPECT_EQ(Application()->FindComponent(QStringLiteral("DtmPrueba")), m);
    // The lookup is case-sensitive: the same name in lower case finds nothing.
    EXPECT_EQ(Application()->FindComponent(QStringLiteral("dtmprueba")), nullptr);
    // Deleting the object is enough to unregister it; the lookup that follows must not return the
    // dangling pointer.
    delete m;
    EXPECT_EQ(Application()->FindComponent(QStringLiteral("DtmPrueba")), nullptr);
}

TEST(Application, ProcessMessagesDeliversPendingEvents) {
    bool fired = false;
    // A zero timer fires only when events are processed, and no event loop runs in this test body,
    // so the flag can only be set from within ProcessMessages.
    QTimer::singleShot(0, [&] { fired = true; });
    Application()->ProcessMessages();
    EXPECT_TRUE(fired);
}

TEST(Dialogs, RecorderAndExceptionsRouteThroughTheService) {
    // The raw pointer is kept to read the recorder after the service takes ownership of it. It
    // must not be used once the old service is put back at the end, because the recorder goes away
    // with that exchange.
    auto* rec = new RecordingDialogs;
    auto old = setDialogs(std::unique_ptr<IDialogs>(rec));
    Application()->ShowException(rt::Exception(QStringLiteral("Formato de fecha no válido")));
    // One answer is queued for two questions. The first call takes it and returns true; the second
    // finds the list empty, returns false and must leave the folder as it was, though its title is
    // still recorded.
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

TEST(Dialogs, TheFolderBrowserStartsAtTheGivenFolderAndOnlyPicks) {
    QTemporaryDir start;
    QtDialogs qt;
    struct Seen { bool shown = false; QString dir; bool readOnly = false; bool dirsOnly = false; };
    Seen seen;
    // Must be called before SelectDirectory, which blocks until the dialog closes. The results go
    // into `seen` while the box is open, and the reject is what ends the call. If no file dialog
    // is active, `shown` stays false and the assertion below reports it.
    const auto look = [&] {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!box) return;
            seen = {true, box->directory().absolutePath(), box->testOption(QFileDialog::ReadOnly),
                    box->testOption(QFileDialog::ShowDirsOnly)};
            box->reject();
        });
    };
    look();
    // Serves as both input and output: the dialog opens at this folder, and a cancelled dialog
    // must leave the value untouched.
    QString folder = start.path();
    EXPECT_FALSE(qt.SelectDirectory(QStringLiteral("Seleccione una carpeta de destino"), folder));
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.dir, QDir(start.path()).absolutePath());
    EXPECT_TRUE(seen.readOnly);  // no new-folder button
    EXPECT_TRUE(seen.dirsOnly);
    EXPECT_EQ(folder, start.path());
}

// Qt's file dialogs as the operator sees them: the file types in Spanish, inside the
// screen; the open-file dialog starts at the given file and picks an existing one.
TEST(Dialogs, TheFileDialogsSpeakSpanishAndFitTheScreen) {
    // The Spanish texts have to be in place before a dialog is built, since the type names checked
    // below are read from the dialog's own model.
    installSpanish();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Sub")));
    const QString json = dir.filePath(QStringLiteral("Json_QNmPlimo_31102020.json"));
    QFile f(json);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QRect disponible = QGuiApplication::primaryScreen()->availableGeometry();
    struct Seen { bool shown = false; QString folderType, fileType; bool fits = false; QFileDialog::FileMode mode{}; };
    // The type column of `name` as the dialog lists it, once its gatherer has looked at it.
    const auto typeOf = [](QFileDialog* box, const QString& path) {
        // The dialog's file system model fills in from a background thread, so a fresh entry may
        // have no type text yet. Column 2 is the type column; qWaitFor keeps events running until
        // it is filled or the wait times out.
        auto* model = box->findChild<QFileSystemModel*>();
        if (!model) return QString();
        QString type;
        const bool listed = QTest::qWaitFor([&] {
            type = model->data(model->index(path).siblingAtColumn(2)).toString();
            return !type.isEmpty();
        });
        // ADD_FAILURE records the problem and carries on; the fatal assertions return without a
        // value, which a lambda returning QString does not allow.
        if (!listed) ADD_FAILURE() << "the dialog did not list " << path.toStdString();
        return type;
    };
    const auto look = [&](Seen& seen, const QString& pick) {
        // `pick` is captured by value because the parameter is gone by the time the timer fires.
        // The other captures refer to objects of the test body, which outlive the modal call.
        QTimer::singleShot(0, [&, pick] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!box) return;
            seen.shown = true;
            seen.mode = box->fileMode();
            seen.fits = disponible.contains(box->frameGeometry());
            seen.folderType = typeOf(box, dir.filePath(QStringLiteral("Sub")));
            seen.fileType = typeOf(box, json);
            // An empty pick means cancel, as in the folder case; otherwise the named file is
            // selected and the dialog accepted.
            if (pick.isEmpty()) {
                box->reject();
                return;
            }
            box->selectFile(pick);
            // accept is protected in QFileDialog but public in QDialog. The cast gives access, and
            // the virtual call still runs the file dialog's own version.
            static_cast<QDialog*>(box)->accept();  // what its open button does
        });
    };
    QtDialogs qt;
    Seen folder;
    look(folder, QString());
    QString start = dir.path();
    EXPECT_FALSE(qt.SelectDirectory(QStringLiteral("Seleccione una carpeta de destino"), start));
    ASSERT_TRUE(folder.shown);
    EXPECT_EQ(folder.folderType, QStringLiteral("Carpeta"));
    EXPECT_TRUE(folder.fits);

    Seen file;
    look(file, json);
    QString picked = json;
    EXPECT_TRUE(qt.SelectOpenFile(QStringLiteral("Seleccione el archivo JSON a enviar"), QStringLiteral("Archivos JSON (*.json)"), picked));
    ASSERT_TRUE(file.shown);
    EXPECT_EQ(file.mode, QFileDialog::ExistingFile);
    EXPECT_EQ(file.folderType, QStringLiteral("Carpeta"));
    // The MIME database's name for it, in the process's language; never Qt's "json File".
    EXPECT_EQ(file.fileType, QMimeDatabase().mimeTypeForFile(json).comment());
    EXPECT_FALSE(file.fileType.contains(QLatin1String("File"))) << file.fileType.toStdString();
    EXPECT_TRUE(file.fits);
    EXPECT_EQ(picked, json);
}

namespace {
// What `run` prints on standard output, captured through a pipe (a short text: it must fit
// the pipe's buffer); a failure when nothing came.
QString printed(const std::function<void()>& run) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return QString();
    }
    // Flushes text buffered earlier while descriptor 1 is still the real output; otherwise it
    // would land in the pipe and be taken for output of `run`.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    run();
    // The text may still sit in the stdio buffer, so it has to be pushed into the pipe before
    // descriptor 1 is switched back.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // With standard output restored, this is the last write end here. Closing it makes the read
    // return 0 when nothing was printed, rather than wait forever.
    close(fds[1]);
    char buf[256] = {};
    // A single read takes at most 255 bytes, one less than the buffer; longer output would be cut
    // off.
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n <= 0) {
        ADD_FAILURE() << "nothing was printed";
        return QString();
    }
    return QString::fromUtf8(buf, int(n));
}
} // namespace

TEST(Dialogs, BatchPrintsOneLinePerMessage) {
    BatchDialogs batch;
    // Both messages arrive in one capture, in call order, each ended by a newline. The second has
    // a non-ASCII letter, so the check also covers the UTF-8 output.
    EXPECT_EQ(printed([&] {
                  batch.ShowMessage(QStringLiteral("Proceso terminado con errores"));
                  batch.ShowMessage(QStringLiteral("Año"));
              }),
              QStringLiteral("Proceso terminado con errores\nAño\n"));
    QString folder;
    EXPECT_FALSE(batch.SelectDirectory(QStringLiteral("x"), folder));
}

// The window's question whether to post again: No unless the operator picks Yes; Enter
// and Escape both answer No.
TEST(Dialogs, TheConfirmationDefaultsToNo) {
    QtDialogs dialogs;
    const struct { const char* name; std::function<void(QMessageBox*)> answer; bool yes; } cases[] = {
        {"Enter", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, false},
        {"Escape", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
        {"Yes", [](QMessageBox* b) { b->button(QMessageBox::Yes)->click(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        // Runs inside Confirm, within the same loop pass, so the references to `c` and `text` are
        // still valid. The text is read before the answer closes the box. A failed ASSERT_NE
        // leaves only this lambda, not the test.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            c.answer(box);
        });
        EXPECT_EQ(dialogs.Confirm(QStringLiteral("¿Desea enviarlo de nuevo?")), c.yes);
        EXPECT_EQ(text, QStringLiteral("¿Desea enviarlo de nuevo?"));
    }
}

// Each message box carries the icon of its kind, the system's text as its text, the
// details under it as plain text, and Qt's own Spanish on its button.
TEST(Dialogs, MessagesShowTheirKindDetailsAndSpanishButtons) {
    installSpanish();
    QtDialogs dialogs;
    const struct { MessageKind kind; QMessageBox::Icon icon; const char* details; } cases[] = {
        {MessageKind::Information, QMessageBox::Information, ""},
        {MessageKind::Warning, QMessageBox::Warning, "Archivo escrito:\n/tmp/<b>x</b>.txt"},
        {MessageKind::Error, QMessageBox::Critical, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text, informative, boton;
        Qt::TextFormat formato = Qt::AutoText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            icon = box->icon();
            text = box->text();
            informative = box->informativeText();
            boton = box->button(QMessageBox::Ok)->text();
            // This is the object name Qt gives the label of the informative text. If no such label
            // is found, the format stays AutoText, and the check below fails for the case with
            // details.
            if (auto* l = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) formato = l->textFormat();
            QTest::keyClick(box, Qt::Key_Return);
        });
        dialogs.ShowMessage(QStringLiteral("Proceso terminado con errores"), c.kind, QString::fromUtf8(c.details));
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(text, QStringLiteral("Proceso terminado con errores"));
        EXPECT_EQ(informative, QString::fromUtf8(c.details));
        // Only the warning case has details. Its path contains <b>x</b>, which would be rendered
        // as markup and lose its tags unless the label is plain text.
        if (!informative.isEmpty()) {
            EXPECT_EQ(formato, Qt::PlainText);
        }
        // Qt marks a button's shortcut letter with an ampersand, so "&Aceptar" is compared as
        // "Aceptar".
        EXPECT_EQ(boton.remove(QLatin1Char('&')), QStringLiteral("Aceptar"));
    }
}

TEST(Dialogs, BatchAnswersTheConfirmationAsPresetAndPrintsIt) {
    BatchDialogs batch;
    // Each flag starts as the opposite of the expected answer, so a Confirm with the wrong result
    // cannot pass unnoticed.
    bool first = true, second = false;
    const QString out = printed([&] {
        first = batch.Confirm(QStringLiteral("¿Otra vez?"));
        batch.setConfirmAnswer(true);
        second = batch.Confirm(QStringLiteral("¿Otra vez?"));
    });
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(out, QStringLiteral("¿Otra vez?\nNo\n¿Otra vez?\nSí\n"));
}

// ---- the registry of components owned by the application ----

namespace {
// Records registry signals while it lives. Insertions are kept as addresses, since these tests
// name their objects only after constructing them; removals are kept by name.
struct RegistryLog {
    QStringList inserted, removed;
    QList<QMetaObject::Connection> links;
    RegistryLog() {
        links << QObject::connect(Application(), &TApplication::componentInserted,
                                  [this](QObject* o) { inserted << QString::number(quintptr(o)); });
        links << QObject::connect(Application(), &TApplication::componentRemoved,
                                  [this](QObject*, const QString& name) { removed << name; });
    }
    ~RegistryLog() {
        // The application object outlives the log and the slots capture `this`, so the connections
        // must be cut here or a later signal would write to a dead object.
        for (auto& c : links) QObject::disconnect(c);
    }
};
} // namespace

TEST(Application, ModulesAndFormsAreRegisteredInCreationOrder) {
    // The counts are relative to whatever is already registered, so the test does not depend on an
    // empty registry.
    const int before = Application()->ComponentCount();
    auto* modulo = new QObject(Application());
    modulo->setObjectName(QStringLiteral("DtmUno"));
    auto* forma = new QWidget;
    forma->setObjectName(QStringLiteral("FrmUno"));
    // A widget cannot have a non-widget parent, so it joins through InsertComponent, while plain
    // objects join by being constructed with the application as parent. Both ways share one order.
    Application()->InsertComponent(forma);
    Application()->InsertComponent(forma);  // once only
    auto* otro = new QObject(Application());
    otro->setObjectName(QStringLiteral("DtmDos"));

    const QObjectList all = Application()->Components();
    // Three new objects, not four: the repeated insert of the form adds nothing. The assertion
    // stops the test here if the size is wrong, before the tail is compared.
    ASSERT_EQ(all.size(), before + 3);
    EXPECT_EQ(all.mid(before), (QObjectList{modulo, forma, otro}));
    EXPECT_EQ(Application()->FindComponent(QStringLiteral("FrmUno")), forma);

    // A form deleted by its creator leaves the registry by itself.
    delete forma;
    EXPECT_EQ(Application()->FindComponent(QStringLiteral("FrmUno")), nullptr);
    EXPECT_EQ(Application()->ComponentCount(), before + 2);
    delete modulo;
    delete otro;
    EXPECT_EQ(Application()->ComponentCount(), before);
}

TEST(Application, DestroyComponentsFreesWhatIsLeftLastFirst) {
    RegistryLog log;
    auto* a = new QObject(Application());
    a->setObjectName(QStringLiteral("A"));
    auto* b = new QWidget;
    b->setObjectName(QStringLiteral("B"));
    Application()->InsertComponent(b);
    auto* c = new QObject(Application());
    c->setObjectName(QStringLiteral("C"));
    QPointer<QWidget> watchB(b);
    // Created as A, B, C and destroyed as C, B, A. The registry owns all three, so the test must
    // not delete them afterwards. The exact list also requires that nothing else was registered
    // before.
    Application()->DestroyComponents();
    EXPECT_EQ(log.removed, (QStringList{"C", "B", "A"}));
    EXPECT_TRUE(watchB.isNull());
    EXPECT_EQ(Application()->ComponentCount(), 0);
    EXPECT_EQ(log.inserted.size(), 3);
}

TEST(Application, RemoveComponentGivesOwnershipBack) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("Suelto"));
    Application()->InsertComponent(w);
    Application()->RemoveComponent(w);
    EXPECT_EQ(Application()->FindComponent(QStringLiteral("Suelto")), nullptr);
    Application()->DestroyComponents();
    QPointer<QWidget> alive(w);
    EXPECT_FALSE(alive.isNull());
    // RemoveComponent handed the widget back, so DestroyComponents leaves it alone and the test
    // has to free it.
    delete w;

    // A widget with a parent of its own stays its parent's.
    QWidget parent;
    auto* child = new QWidget(&parent);
    Application()->InsertComponent(child);
    EXPECT_EQ(Application()->Components().indexOf(child), -1);
}

// ---- errors that end a handler ----

TEST(Application, HandlerErrorsGoToOnExceptionOrTheMessageBox) {
    auto* rec = new RecordingDialogs;
    auto old = setDialogs(std::unique_ptr<IDialogs>(rec));

    // runHandler returns true when the handler finishes and false when it throws. A standard
    // exception shows its what() text; a thrown int has none, hence "Unknown error".
    EXPECT_TRUE(runHandler([] {}));
    EXPECT_FALSE(runHandler([] { throw rt::EConvertError(QStringLiteral("'x' is not a valid integer value")); }));
    EXPECT_FALSE(runHandler([] { throw std::runtime_error("plain"); }));
    EXPECT_FALSE(runHandler([] { throw 42; }));
    EXPECT_EQ(rec->messages, (QStringList{"'x' is not a valid integer value", "plain", "Unknown error"}));

    QStringList seen;
    Application()->OnException = [&](const std::exception& e) { seen << QString::fromUtf8(e.what()); };
    EXPECT_FALSE(runHandler([] { throw rt::Exception(QStringLiteral("Por favor asigne una fecha de proceso")); }));
    // The callback captures the local `seen` by reference, so it has to be cleared before the test
    // ends.
    Application()->OnException = nullptr;
    EXPECT_EQ(seen, QStringList{"Por favor asigne una fecha de proceso"});
    // Still the three messages from before: with OnException set, the error goes to the callback
    // and no box is shown.
    EXPECT_EQ(rec->messages.size(), 3);
    setDialogs(std::move(old));
}

TEST(Dialogs, SaveDialogAsksThroughTheService) {
    auto* rec = new RecordingDialogs;
    auto old = setDialogs(std::unique_ptr<IDialogs>(rec));
    TSaveDialog d;
    d.Title = QStringLiteral("Exportar");
    d.FileName = QStringLiteral("antes.txt");
    // The save dialog draws on the same answer list as the folder browser. The empty string counts
    // as a cancel, so Execute returns false and keeps "antes.txt"; the second answer is accepted
    // and replaces it.
    rec->folderAnswers << QString() << QStringLiteral("/tmp/despues.txt");
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(d.FileName, QStringLiteral("antes.txt"));
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(d.FileName, QStringLiteral("/tmp/despues.txt"));
    EXPECT_EQ(rec->folderTitles, (QStringList{"Exportar", "Exportar"}));

    // This exchange discards the recorder, so `rec` is not read beyond this point. The same dialog
    // object then gets its answer from the batch service, which shows that Execute looks up the
    // current service on each call.
    setDialogs(std::make_unique<BatchDialogs>());
    EXPECT_FALSE(d.Execute());  // nobody to ask in batch mode
    setDialogs(std::move(old));
}
