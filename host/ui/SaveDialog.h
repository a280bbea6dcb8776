#pragma once

#include <QObject>
#include <QString>

namespace ui {

/// The save dialog component of a form: its settings, and Execute, which asks through the
/// dialog service (a Qt dialog in window mode, cancelled in batch mode). Raises nothing.
class TSaveDialog : public QObject {
    Q_OBJECT
public:
    explicit TSaveDialog(QObject* parent = nullptr) : QObject(parent) {}

    QString Title;
    /// Qt filter text, e.g. "Texto (*.txt);;Todos (*)".
    QString Filter;
    QString FileName;

    /// True when the operator chose a file (then in FileName).
    bool Execute();
};

} // namespace ui
