#include "Dialogs.h"

#include "runtime/StandardStreams.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <cstdio>

namespace ui {

void QtDialogs::ShowMessage(const QString& text) { ShowMessage(text, MessageKind::Information, QString()); }

void QtDialogs::ShowMessage(const QString& text, MessageKind kind, const QString& details) {
    const QMessageBox::Icon icon = kind == MessageKind::Error     ? QMessageBox::Critical
                                   : kind == MessageKind::Warning ? QMessageBox::Warning
                                                                  : QMessageBox::Information;
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok, QApplication::activeWindow());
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
    box.exec();
}

bool QtDialogs::SelectDirectory(const QString& title, QString& folder) {
    QFileDialog box(QApplication::activeWindow(), title, folder);
    box.setFileMode(QFileDialog::Directory);
    // Read-only: no new-folder button and no rename or delete; the browser only picks.
    box.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly | QFileDialog::DontUseNativeDialog);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
    const QString picked = box.selectedFiles().constFirst();
    if (picked.isEmpty()) return false;
    folder = picked;
    return true;
}

bool QtDialogs::SelectSaveFile(const QString& title, const QString& filter, QString& fileName) {
    const QString picked = QFileDialog::getSaveFileName(QApplication::activeWindow(), title, fileName, filter);
    if (picked.isEmpty()) return false;
    fileName = picked;
    return true;
}

bool QtDialogs::Confirm(const QString& text) {
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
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
    const QString a = folderAnswers.takeFirst();
    if (a.isEmpty()) return false;
    folder = a;
    return true;
}

bool RecordingDialogs::SelectSaveFile(const QString& title, const QString&, QString& fileName) {
    return SelectDirectory(title, fileName);
}

bool RecordingDialogs::Confirm(const QString& text) {
    questions << text;
    return !confirmAnswers.isEmpty() && confirmAnswers.takeFirst();
}

void installSpanish() {
    static bool done = false;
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
std::unique_ptr<IDialogs>& slot() {
    static std::unique_ptr<IDialogs> d = std::make_unique<QtDialogs>();
    return d;
}
} // namespace

IDialogs& dialogs() { return *slot(); }

std::unique_ptr<IDialogs> setDialogs(std::unique_ptr<IDialogs> d) {
    std::swap(slot(), d);
    return d;
}

} // namespace ui
