#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace rt { class Exception; }

namespace ui {

/// The shared application object of host and plug-ins: one per process (it lives in a
/// shared library both link). Modules and forms created "with the application as owner"
/// are its Qt children, which is also the registry of top-level components that lookups by
/// name walk. `Tag` holds the current company code in its low 16 bits.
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

    /// Top-level components (modules and forms) owned by the application, in creation order.
    QObjectList Components() const { return children(); }
    /// A top-level component by object name (exact), or nullptr.
    QObject* FindComponent(const QString& name) const;

    /// Shows an error that ended a handler, as the host does: through the message service.
    void ShowException(const std::exception& e);

    /// Batch mode: no window is shown; messages go to standard output.
    bool batch() const { return mBatch; }
    void setBatch(bool b) { mBatch = b; }

private:
    TApplication();
    qint64 mTag = 0;
    bool mBatch = false;
};

inline TApplication* Application() { return TApplication::instance(); }

/// The current company code: the low 16 bits of the application object's tag.
inline int16_t currentCompany() { return static_cast<int16_t>(Application()->Tag() & 0xFFFF); }

} // namespace ui
