/*
 * Disables a set of widgets and actions for the length of a run and restores them afterwards.
 * iniciar saves each state and returns an object whose destructor calls terminar, so controls come
 * back on early returns and exceptions too.
 */
#include "GuardaEjecucion.h"

#include <QAction>
#include <QWidget>

namespace nmplimo {

GuardaEjecucion::Ejecucion::~Ejecucion() {
    // A moved-from object holds null, so one run ends once.
    if (mGuarda) mGuarda->terminar();
}

void GuardaEjecucion::incluir(QWidget* control) { mControles.append({control, true}); }
void GuardaEjecucion::incluir(QAction* accion) { mControles.append({accion, true}); }

bool GuardaEjecucion::estado(QObject* o) {
    if (auto* w = qobject_cast<QWidget*>(o)) return w->isEnabled();
    if (auto* a = qobject_cast<QAction*>(o)) return a->isEnabled();
    return true;
}

void GuardaEjecucion::aplicar(QObject* o, bool enabled) {
    if (auto* w = qobject_cast<QWidget*>(o)) w->setEnabled(enabled);
    else if (auto* a = qobject_cast<QAction*>(o)) a->setEnabled(enabled);
}

GuardaEjecucion::Ejecucion GuardaEjecucion::iniciar() {
    // The focus must be read before the loop below disables anything, since disabling the focused
    // widget moves it.
    mFoco = nullptr;
    for (const Control& c : mControles)
        if (auto* w = qobject_cast<QWidget*>(c.objeto.data())) {
            mFoco = w->window()->focusWidget();
            break;
        }
    for (Control& c : mControles) {
        if (!c.objeto) continue;
        c.habilitado = estado(c.objeto);
        aplicar(c.objeto, false);
    }
    mEnCurso = true;
    return Ejecucion(this);
}

void GuardaEjecucion::habilitar(QObject* control, bool enabled) {
    // During a run only the saved state of a registered control changes; a control that was not
    // registered is set at once.
    if (mEnCurso) {
        for (Control& c : mControles)
            if (c.objeto == control) {
                c.habilitado = enabled;
                return;
            }
    }
    aplicar(control, enabled);
}

void GuardaEjecucion::terminar() {
    mEnCurso = false;
    for (const Control& c : mControles)
        if (c.objeto) aplicar(c.objeto, c.habilitado);
    // This follows the restore loop because a control that is still disabled cannot take the
    // focus.
    if (mFoco && mFoco->isEnabled() && mFoco->isVisible()) mFoco->setFocus(Qt::OtherFocusReason);
    mFoco = nullptr;
}

} // namespace nmplimo
