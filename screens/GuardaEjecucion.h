#pragma once

#include <QList>
#include <QPointer>

class QAction;
class QObject;
class QWidget;

namespace nmplimo {

/// Keeps a form's controls from re-entering a run. While a run is in progress the progress
/// window processes pending input at every movement, so without it a click on the accept or
/// query button, the errors button or the company box would start a nested run or reopen the
/// movements under the walk. The controls taken in are disabled (they look disabled and ignore
/// clicks) while a run is in progress and get back their earlier state when it ends; windows
/// of their own, such as the progress window and its stop button, stay live. The control
/// that had the keyboard when the run started gets it back when the run ends (disabling it
/// moved the focus on), so the operator goes on from where he was, the errors button one
/// Tab away from accept.
///
/// Usage: incluir() each control once; a handler that runs a process returns at once when
/// enCurso() is true, otherwise holds the object iniciar() returns for as long as it runs.
class GuardaEjecucion {
public:
    class Ejecucion {
    public:
        Ejecucion(Ejecucion&& other) noexcept : mGuarda(other.mGuarda) { other.mGuarda = nullptr; }
        Ejecucion(const Ejecucion&) = delete;
        Ejecucion& operator=(const Ejecucion&) = delete;
        Ejecucion& operator=(Ejecucion&&) = delete;
        ~Ejecucion();

    private:
        friend class GuardaEjecucion;
        explicit Ejecucion(GuardaEjecucion* g) : mGuarda(g) {}
        GuardaEjecucion* mGuarda;
    };

    void incluir(QWidget* control);
    void incluir(QAction* accion);

    bool enCurso() const { return mEnCurso; }
    /// Disables the controls until the returned object ends. Not nested: call it only when
    /// enCurso() is false.
    [[nodiscard]] Ejecucion iniciar();
    /// Sets a control's enabled state: at once when no run is in progress, otherwise as the
    /// state it gets back when the run ends (a run's own outcome, such as the errors button).
    void habilitar(QObject* control, bool enabled);

private:
    struct Control {
        QPointer<QObject> objeto;
        bool habilitado = true;  // the state to give back when the run ends
    };
    static bool estado(QObject* o);
    static void aplicar(QObject* o, bool enabled);
    void terminar();

    QList<Control> mControles;
    QPointer<QWidget> mFoco;
    bool mEnCurso = false;
};

} // namespace nmplimo
