#pragma once

#include "interface/FormaInterfaz.h"

#include <QString>

namespace qvtest {

/// The process form as the interface module sees it: its remote connection, the two
/// captions (starting as the form starts them) and the errors button.
class FormaPrueba : public nmplimo::IFormaInterfaz {
public:
    explicit FormaPrueba(data::SDCOMConnection* connection) : mConnection(connection) {}
    data::SDCOMConnection* DCOMCnction() override { return mConnection; }
    void setCaptionGrbDatos(const QString& caption) override { grbDatos = caption; }
    void setCaptionGrpbxJSON(const QString& caption) override { grpbxJSON = caption; }
    void setErroresEnabled(bool enabled) override { errores = enabled; }
    void setConsultaCargada(const QString& texto) override { consulta = texto; }

    QString grbDatos = QStringLiteral("Nro. Reg(0)");
    QString grpbxJSON = QStringLiteral("Nro. Reg(0)");
    bool errores = false;
    QString consulta;

private:
    data::SDCOMConnection* mConnection;
};

} // namespace qvtest
