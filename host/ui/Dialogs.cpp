#include "Dialogs.h"

#include "runtime/StandardStreams.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTranslator>
#include <cstdio>

namespace ui {

namespace {

// The window a dialog belongs to: the active one, else the one holding the keyboard focus,
// else the visible main window. Without a window manager nobody activates a window again
// once a dialog over it has closed, so activeWindow() may be empty then.
QWidget* ventanaDeTrabajo() {
    if (QWidget* activa = QApplication::activeWindow()) return activa;
    if (QWidget* foco = QApplication::focusWidget()) return foco->window();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isModal() && w->windowType() == Qt::Window) return w;
    return nullptr;
}

// Runs a dialog modally, then gives the keyboard back to the window it came from, so its
// Alt letters answer at once, as they do under a window manager.
int ejecutarModal(QDialog& box) {
    QPointer<QWidget> padre = box.parentWidget();
    const int respuesta = box.exec();
    if (padre && padre->isVisible()) padre->activateWindow();
    return respuesta;
}

} // namespace

void QtDialogs::ShowMessage(const QString& text) { ShowMessage(text, MessageKind::Information, QString()); }

void QtDialogs::ShowMessage(const QString& text, MessageKind kind, const QString& details) {
    const QMessageBox::Icon icon = kind == MessageKind::Error     ? QMessageBox::Critical
                                   : kind == MessageKind::Warning ? QMessageBox::Warning
                                                                  : QMessageBox::Information;
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, ventanaDeTrabajo());
    box.setObjectName(QStringLiteral("MensajeDelSistema"));
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty()) {
        box.setInformativeText(details);
        // Paths and error texts are shown as they are, never read as markup.
        if (auto* l = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            l->setTextFormat(Qt::PlainText);
            l->setMinimumWidth(420);  // a summary line and a full path read better unbroken
        }
    }
    // Paths and error texts are read, sometimes copied into a ticket.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ejecutarModal(box);
}

namespace {

// Qt's Spanish catalogue leaves the type its file dialog gives a folder in English
// ("Folder"); files are typed by the MIME database, in the process's language.
class TiposEnEspanol : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QStringLiteral("Carpeta");
        return QFileIconProvider::type(info);
    }
};

// Room the window manager's frame takes around a window, left out of its own size.
const QSize kMarcoVentana(16, 48);

// Runs a file dialog of Qt's own, in Spanish and inside the screen's available room; the
// first file chosen, or empty on cancel.
QString ejecutar(QFileDialog& box) {
    // One for the process: the dialog's file gatherer asks it from a thread of its own,
    // which may still be at work when the dialog closes.
    static TiposEnEspanol tipos;
    box.setOptions(box.options() | QFileDialog::DontUseNativeDialog);
    box.setIconProvider(&tipos);
    const QWidget* padre = box.parentWidget();
    if (const QScreen* pantalla = padre && padre->screen() ? padre->screen() : QGuiApplication::primaryScreen()) {
        const QRect disponible = pantalla->availableGeometry();
        box.resize(box.sizeHint().boundedTo(disponible.size() - kMarcoVentana));
    }
    const bool aceptado = ejecutarModal(box) == QDialog::Accepted && !box.selectedFiles().isEmpty();
    return aceptado ? box.selectedFiles().constFirst() : QString();
}

} // namespace

bool QtDialogs::SelectDirectory(const QString& title, QString& folder) {
    QFileDialog box(ventanaDeTrabajo(), title, folder);
    box.setFileMode(QFileDialog::Directory);
    // Read-only: no new-folder button and no rename or delete; the browser only picks.
    box.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    const QString picked = ejecutar(box);
    if (picked.isEmpty()) return false;
    folder = picked;
    return true;
}

bool QtDialogs::SelectSaveFile(const QString& title, const QString& filter, QString& fileName) {
    QFileDialog box(ventanaDeTrabajo(), title, fileName, filter);
    box.setAcceptMode(QFileDialog::AcceptSave);
    const QString picked = ejecutar(box);
    if (picked.isEmpty()) return false;
    fileName = picked;
    return true;
}

bool QtDialogs::SelectOpenFile(const QString& title, const QString& filter, QString& fileName) {
    QFileDialog box(ventanaDeTrabajo(), title, QString(), filter);
    box.setFileMode(QFileDialog::ExistingFile);
    box.setOptions(QFileDialog::ReadOnly);
    const QFileInfo inicio(fileName);
    if (!fileName.isEmpty() && inicio.isDir()) box.setDirectory(fileName);
    else if (!fileName.isEmpty()) box.selectFile(fileName);
    const QString picked = ejecutar(box);
    if (picked.isEmpty()) return false;
    fileName = picked;
    return true;
}

bool QtDialogs::Confirm(const QString& text) {
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text, QMessageBox::Yes | QMessageBox::No,
                    ventanaDeTrabajo());
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return ejecutarModal(box) == QMessageBox::Yes;
}

void BatchDialogs::ShowMessage(const QString& text) {
    // A failure is kept with its reason; the host tells it when the run is over.
    rt::writeLine(stdout, text.toUtf8());
}

bool BatchDialogs::Confirm(const QString& text) {
    ShowMessage(text);
    ShowMessage(mYes ? QStringLiteral("Sí") : QStringLiteral("No"));
    return mYes;
}

bool BatchDialogs::SelectDirectory(const QString&, QString& folder) {
    if (mFolder.isEmpty()) return false;
    folder = mFolder;
    return true;
}

bool RecordingDialogs::SelectDirectory(const QString& title, QString& folder) {
    folderTitles << title;
    folderStarts << folder;
    if (folderAnswers.isEmpty()) return false;
    // Even an empty answer is used up: with "" and "/a" queued, the first call returns false and
    // the second gives "/a".
    const QString a = folderAnswers.takeFirst();
    if (a.isEmpty()) return false;
    folder = a;
    return true;
}

bool RecordingDialogs::SelectSaveFile(const QString& title, const QString&, QString& fileName) {
    // Shares the answer queue and the recorded lists with the folder browser, so a test queues
    // answers for both in the order of the calls.
    return SelectDirectory(title, fileName);
}

bool RecordingDialogs::SelectOpenFile(const QString& title, const QString& filter, QString& fileName) {
    openTitles << title;
    openFilters << filter;
    openStarts << fileName;
    if (openAnswers.isEmpty()) return false;
    const QString a = openAnswers.takeFirst();
    if (a.isEmpty()) return false;
    fileName = a;
    return true;
}

bool RecordingDialogs::Confirm(const QString& text) {
    questions << text;
    // The emptiness test comes first because takeFirst needs a non-empty list.
    return !confirmAnswers.isEmpty() && confirmAnswers.takeFirst();
}

void installSpanish() {
    static bool done = false;
    // Without an application object nothing is marked as done, so a later call can still install.
    if (done || !QCoreApplication::instance()) return;
    done = true;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
    // Kept for the life of the process: the application holds a pointer to it.
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;  // the package with Qt's translations is missing: Qt speaks English
}

namespace {
// Built on first use, so it is ready even for a call made during static initialisation.
std::unique_ptr<IDialogs>& slot() {
    static std::unique_ptr<IDialogs> d = std::make_unique<QtDialogs>();
    return d;
}
} // namespace

IDialogs& dialogs() { return *slot(); }

// The caller owns what comes back, and dropping it invalidates any reference taken earlier from
// dialogs(). A null d must not be passed, since dialogs() dereferences the slot.
std::unique_ptr<IDialogs> setDialogs(std::unique_ptr<IDialogs> d) {
    std::swap(slot(), d);
    return d;
}

} // namespace ui
