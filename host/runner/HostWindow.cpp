#include "HostWindow.h"

#include <QResizeEvent>

namespace runner {

HostWindow::HostWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HostWindow"));
}

HostWindow::~HostWindow() {
    // The plug-in frees its form at unload; let it go now if it is still here.
    if (mForm) mForm->setParent(nullptr);
}

void HostWindow::embed(QWidget* form, CambiarTamanoFn cambiarTamano) {
    mForm = form;
    mCambiarTamano = cambiarTamano;
    const QSize size = form->size();
    form->setParent(this);
    form->move(0, 0);
    form->show();
    setWindowTitle(QStringLiteral("QuorvaT - ") + form->windowTitle());
    resize(size);
    if (mCambiarTamano) mCambiarTamano(width(), height());
}

void HostWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (mForm && mCambiarTamano) mCambiarTamano(e->size().width(), e->size().height());
}

} // namespace runner
