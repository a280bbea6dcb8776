#pragma once

#include "FormaInterfaz.h"

#include "runtime/DateTime.h"

#include <QObject>
#include <QString>
#include <cstdint>

/// The interface data module: the data sets of the posting movements, the record layout,
/// the export driver and the web-service sender.
class TDtmNmPlimo : public QObject {
    Q_OBJECT
public:
    explicit TDtmNmPlimo(QObject* owner);
    ~TDtmNmPlimo() override;

    /// Binds the module to the process form (its remote connection, captions and errors
    /// button); the form calls it while it is created. nullptr unbinds.
    void bindForm(nmplimo::IFormaInterfaz* form);
    nmplimo::IFormaInterfaz* form() const { return mForm; }

private:
    nmplimo::IFormaInterfaz* mForm = nullptr;
};

/// Unit variables shared with the process form.
extern rt::TDateTime gDtFechaProceso;
extern QString gStRutaDestino;
extern QString gStCuentaPuente;

/// The module of the loaded plug-in (created second at load, freed second at unload).
extern TDtmNmPlimo* DtmNmPlimo;
