#include "Application.h"

#include "Dialogs.h"
#include "runtime/Exceptions.h"

#include <QCoreApplication>

namespace ui {

TApplication::TApplication() { setObjectName(QStringLiteral("Application")); }

TApplication* TApplication::instance() {
    // Deliberately never destroyed: modules it owns are freed by the plug-in's unload.
    static TApplication* app = new TApplication();
    return app;
}

QString TApplication::ExeName() const { return QCoreApplication::applicationFilePath(); }

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

QObject* TApplication::FindComponent(const QString& name) const {
    for (QObject* o : children())
        if (o->objectName() == name) return o;
    return nullptr;
}

void TApplication::ShowException(const std::exception& e) {
    if (auto* qe = dynamic_cast<const rt::Exception*>(&e)) {
        dialogs().ShowMessage(qe->Message());
    } else {
        dialogs().ShowMessage(QString::fromUtf8(e.what()));
    }
}

} // namespace ui
