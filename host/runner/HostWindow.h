#pragma once

#include "PluginAbi.h"

#include <QPointer>
#include <QWidget>

namespace runner {

/// The host's main window in window mode: a frame whose whole client area is the embedded
/// process window. Every change of the client area's size is passed to the plug-in
/// through its CambiarTamano entry point, which resizes the form.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    explicit HostWindow(QWidget* parent = nullptr);
    ~HostWindow() override;

    /// Takes `form` (a window of this process) into the client area and sizes the window
    /// to it. The form stays owned by the plug-in, which frees it at unload.
    void embed(QWidget* form, CambiarTamanoFn cambiarTamano);
    QWidget* form() const { return mForm; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QPointer<QWidget> mForm;
    CambiarTamanoFn mCambiarTamano = nullptr;
};

} // namespace runner
