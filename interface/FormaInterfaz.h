#pragma once

#include <QString>

namespace data { class SDCOMConnection; }

namespace nmplimo {

/// What the interface module needs of the process form: the remote connection its data sets
/// name, the two record-count captions and the errors button. The form implements it and
/// hands itself to the module when it is created, so the engine never includes a widget.
class IFormaInterfaz {
public:
    virtual ~IFormaInterfaz() = default;
    virtual data::SDCOMConnection* DCOMCnction() = 0;
    virtual void setCaptionGrbDatos(const QString& caption) = 0;
    virtual void setCaptionGrpbxJSON(const QString& caption) = 0;
    virtual void setErroresEnabled(bool enabled) = 0;
    /// Which company and date the loaded movements are of and when they were loaded
    /// ("Empresa 1 · 31/10/2020 · consultado a las 08:15:02"); empty when none are.
    virtual void setConsultaCargada(const QString& /*texto*/) {}
};

} // namespace nmplimo
