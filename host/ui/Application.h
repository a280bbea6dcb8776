#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>

namespace rt { class Exception; }

namespace ui {

/// The shared application object of host and plug-ins: one per process (it lives in a
/// shared library both link). `Tag` holds the current company code in its low 16 bits.
///
/// Components "owned by the application" are registered here, in creation order, and are
/// what lookups by name walk:
/// - modules (plain QObjects) become owned by being created as Qt children of the
///   application object;
/// - forms are QWidgets, which cannot have a QObject parent, so their creator hands them
///   over with InsertComponent.
/// A registered component that is deleted leaves the registry by itself. Whatever is still
/// registered when DestroyComponents runs (the host calls it before its QApplication goes)
/// is deleted then, last registered first.
///
/// Errors that end an event handler go to HandleException: OnException when the host set
/// one (batch mode counts and prints them), else ShowException (a message box).
class TApplication : public QObject {
    Q_OBJECT
public:
    static TApplication* instance();

    qint64 Tag() const { return mTag; }
    void setTag(qint64 tag) { mTag = tag; }

    /// The host executable's path.
    QString ExeName() const;

    /// Handles pending user-interface events (clicks, repaints) and returns.
    void ProcessMessages();

    /// Registered components (modules and forms), in the order they were registered.
    QObjectList Components() const;
    int ComponentCount() const;
    /// A registered component by object name (exact, case-sensitive), or nullptr.
    QObject* FindComponent(const QString& name) const;

    /// Makes the application the owner of `component` (a form or any other parentless
    /// object): it is registered and freed by DestroyComponents unless deleted before.
    /// A component with a Qt parent of its own, or already registered, is left as it is.
    void InsertComponent(QObject* component);
    /// Gives up ownership without deleting (the caller frees it).
    void RemoveComponent(QObject* component);
    /// Deletes every registered component, last registered first.
    void DestroyComponents();

    /// Shows an error that ended a handler, as the host does: through the message service.
    void ShowException(const std::exception& e);
    /// Routes an error that ended a handler: to OnException when set, else ShowException.
    void HandleException(const std::exception& e);
    /// Set by a host that wants errors of handlers for itself (batch mode).
    std::function<void(const std::exception&)> OnException;

    /// Batch mode: no window is shown; messages go to standard output.
    bool batch() const { return mBatch; }
    void setBatch(bool b) { mBatch = b; }

signals:
    /// A component joined (its object name may not be set yet: Qt children join while
    /// their constructor runs) or left the registry (deleted or removed).
    void componentInserted(QObject* component);
    void componentRemoved(QObject* component, const QString& name);

protected:
    void childEvent(QChildEvent* event) override;

private:
    TApplication();
    void addEntry(QObject* component);
    void dropEntry(QObject* component);

    qint64 mTag = 0;
    bool mBatch = false;
    struct Entry {
        QObject* object;
        bool child;   // a Qt child (owned through the parent) or an inserted component
    };
    QList<Entry> mEntries;
};

inline TApplication* Application() { return TApplication::instance(); }

/// The current company code: the low 16 bits of the application object's tag.
inline int16_t currentCompany() { return static_cast<int16_t>(Application()->Tag() & 0xFFFF); }

/// Runs an event handler and routes any error it raises to HandleException, so no
/// exception ever leaves a Qt signal. Returns false when the handler raised.
bool runHandler(const std::function<void()>& handler);

} // namespace ui
