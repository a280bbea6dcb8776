#include "Application.h"

#include "Dialogs.h"
#include "runtime/Exceptions.h"

#include <QChildEvent>
#include <QCoreApplication>

namespace ui {

TApplication::TApplication() { setObjectName(QStringLiteral("Application")); }

TApplication* TApplication::instance() {
    // Deliberately never destroyed: the host frees what it owns with DestroyComponents
    // while its QApplication still exists; after that nothing is left to free.
    static TApplication* app = new TApplication();
    return app;
}

QString TApplication::ExeName() const { return QCoreApplication::applicationFilePath(); }

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

QObjectList TApplication::Components() const {
    QObjectList list;
    list.reserve(mEntries.size());
    for (const Entry& e : mEntries) list << e.object;
    return list;
}

int TApplication::ComponentCount() const { return int(mEntries.size()); }

QObject* TApplication::FindComponent(const QString& name) const {
    for (const Entry& e : mEntries)
        if (e.object->objectName() == name) return e.object;
    return nullptr;
}

void TApplication::addEntry(QObject* component) {
    for (const Entry& e : mEntries)
        if (e.object == component) return;
    mEntries.append(Entry{component, component->parent() == this});
    emit componentInserted(component);
}

void TApplication::dropEntry(QObject* component) {
    for (qsizetype i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].object == component) {
            const bool inserted = !mEntries[i].child;
            mEntries.removeAt(i);
            if (inserted) disconnect(component, &QObject::destroyed, this, nullptr);
            emit componentRemoved(component, component->objectName());
            return;
        }
    }
}

void TApplication::InsertComponent(QObject* component) {
    if (!component || component->parent()) return;
    for (const Entry& e : mEntries)
        if (e.object == component) return;
    connect(component, &QObject::destroyed, this, [this](QObject* o) { dropEntry(o); });
    addEntry(component);
}

void TApplication::RemoveComponent(QObject* component) {
    if (!component) return;
    if (component->parent() == this) {
        component->setParent(nullptr);  // ChildRemoved drops the entry
        return;
    }
    dropEntry(component);
}

void TApplication::DestroyComponents() {
    while (!mEntries.isEmpty()) {
        QObject* last = mEntries.last().object;
        delete last;  // leaves the registry through ChildRemoved or destroyed
        if (!mEntries.isEmpty() && mEntries.last().object == last) mEntries.removeLast();
    }
}

void TApplication::childEvent(QChildEvent* event) {
    if (event->added()) addEntry(event->child());
    else if (event->removed()) dropEntry(event->child());
    QObject::childEvent(event);
}

void TApplication::ShowException(const std::exception& e) {
    // A plain error is a check of what the operator typed; the data, file and service
    // errors are failures of the system.
    const bool falla = dynamic_cast<const rt::EDatabaseError*>(&e) || dynamic_cast<const rt::EInOutError*>(&e) ||
                       dynamic_cast<const rt::EHttpError*>(&e) || !dynamic_cast<const rt::Exception*>(&e);
    dialogs().ShowMessage(rt::messageOf(e), falla ? MessageKind::Error : MessageKind::Warning, QString());
}

void TApplication::HandleException(const std::exception& e) {
    // A silent abort stops a handler without a word to the operator.
    if (dynamic_cast<const rt::EAbort*>(&e)) return;
    if (OnException) OnException(e);
    else ShowException(e);
}

bool runHandler(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        Application()->HandleException(e);
    } catch (...) {
        Application()->HandleException(rt::Exception(QStringLiteral("Unknown error")));
    }
    return false;
}

} // namespace ui
