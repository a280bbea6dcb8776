#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

namespace ui {

/// What the system asks of the operator: modal messages and the folder browser. Three faces:
/// Qt dialogs (window mode), standard output and preset answers (batch mode), and a recorder
/// (tests). Forms and the host call these; of the engine only the export driver does, for
/// the one message that ends a run (anything else it raises or records in the error list).
/// The kind of a message, shown as its icon.
enum class MessageKind { Information, Warning, Error };

class IDialogs {
public:
    virtual ~IDialogs() = default;
    /// A modal message box with an OK button and the information icon.
    virtual void ShowMessage(const QString& text) = 0;
    /// A modal message box of the given kind; `details`, when not empty, is shown under
    /// the text (the run's summary, the files written, the first errors). Batch mode and
    /// the faces that have no place for details show the text alone.
    virtual void ShowMessage(const QString& text, MessageKind kind, const QString& details) {
        (void)kind;
        (void)details;
        ShowMessage(text);
    }
    /// The system folder browser, starting at `folder` (empty: no folder chosen); true and
    /// the chosen folder (no trailing delimiter added) when the operator confirms, false on
    /// cancel. It only picks: it offers no way to create, rename or delete folders.
    virtual bool SelectDirectory(const QString& title, QString& folder) = 0;
    /// The save-file dialog: true and the chosen path when the operator confirms; `fileName`
    /// is the proposed name on entry.
    virtual bool SelectSaveFile(const QString& title, const QString& filter, QString& fileName) = 0;
    /// The open-file dialog for one existing file of `filter` (Qt filter text, "Archivos
    /// JSON (*.json)"): true and the chosen path when the operator confirms, false on
    /// cancel. `fileName` on entry: the file (or folder) it starts at; empty: none.
    /// It only picks: it offers no way to create, rename or delete files.
    virtual bool SelectOpenFile(const QString& title, const QString& filter, QString& fileName) = 0;
    /// A modal question with Yes and No buttons, No the default: true only for Yes.
    virtual bool Confirm(const QString& text) = 0;
};

/// Window mode: QMessageBox and QFileDialog, parented to the active window. The file
/// dialogs are Qt's own, in Spanish down to the types they list ("Carpeta"), and open
/// inside the screen's available room.
class QtDialogs : public IDialogs {
public:
    void ShowMessage(const QString& text) override;
    void ShowMessage(const QString& text, MessageKind kind, const QString& details) override;
    bool SelectDirectory(const QString& title, QString& folder) override;
    bool SelectSaveFile(const QString& title, const QString& filter, QString& fileName) override;
    bool SelectOpenFile(const QString& title, const QString& filter, QString& fileName) override;
    bool Confirm(const QString& text) override;
};

/// Batch mode: every message is one line on standard output, flushed at once; the folder
/// browser answers with a preset folder (empty: cancel); a save- or open-file dialog is cancelled; a
/// question is printed and answered with the preset answer (No unless set), which is
/// printed after it.
class BatchDialogs : public IDialogs {
public:
    explicit BatchDialogs(QString presetFolder = QString()) : mFolder(std::move(presetFolder)) {}
    using IDialogs::ShowMessage;
    void ShowMessage(const QString& text) override;
    bool SelectDirectory(const QString& title, QString& folder) override;
    bool SelectSaveFile(const QString&, const QString&, QString&) override { return false; }
    bool SelectOpenFile(const QString&, const QString&, QString&) override { return false; }
    bool Confirm(const QString& text) override;
    void setConfirmAnswer(bool yes) { mYes = yes; }

private:
    QString mFolder;
    bool mYes = false;
};

/// Tests: records every message and dialog title; folder and save-file dialogs answer with
/// the next queued answer (an empty one, or none, means cancel).
class RecordingDialogs : public IDialogs {
public:
    void ShowMessage(const QString& text) override { ShowMessage(text, MessageKind::Information, QString()); }
    void ShowMessage(const QString& text, MessageKind kind, const QString& detail) override {
        messages << text;
        kinds << kind;
        details << detail;
    }
    bool SelectDirectory(const QString& title, QString& folder) override;
    bool SelectSaveFile(const QString& title, const QString& filter, QString& fileName) override;
    /// Records its title, filter and start in the open-file lists and answers with the next
    /// of openAnswers (an empty one, or none, means cancel).
    bool SelectOpenFile(const QString& title, const QString& filter, QString& fileName) override;
    /// Records the question and answers with the next queued answer (none: No).
    bool Confirm(const QString& text) override;

    QStringList messages;
    QList<MessageKind> kinds;  // one per message
    QStringList details;       // one per message, empty when it had none
    QStringList questions;
    QList<bool> confirmAnswers;  // consumed front first
    QStringList folderTitles;
    QStringList folderStarts;  // the folder each browser started at
    QStringList folderAnswers;  // consumed front first; empty text or none means cancel
    QStringList openTitles;
    QStringList openFilters;
    QStringList openStarts;
    QStringList openAnswers;  // consumed front first; empty text or none means cancel
};

/// The process-wide dialogs (QtDialogs until replaced).
IDialogs& dialogs();
/// Replaces the dialogs; returns the previous ones (so tests can restore them).
std::unique_ptr<IDialogs> setDialogs(std::unique_ptr<IDialogs> d);

inline void ShowMessage(const QString& text) { dialogs().ShowMessage(text); }
inline void ShowMessage(const QString& text, MessageKind kind, const QString& details = QString()) {
    dialogs().ShowMessage(text, kind, details);
}

/// Qt's own Spanish catalogue for its dialogs and buttons, and a Spanish default locale for
/// the calendar and the widgets' numbers (the runtime's texts and files keep the regional
/// settings). Once per process; safe to call again.
void installSpanish();

} // namespace ui
