/*
 * Resolves account names through a cache keyed by company, chart and account code, querying the
 * chart only on a miss. Both entry points, one for the current record and one for a record by
 * number, find their fields through camposCuenta and share nombreCuenta, so they give the same
 * text.
 */
#include "NombresCuenta.h"

#include "data/SClientDataSet.h"
#include "runtime/Variant.h"
#include "ui/Application.h"

namespace nmplimo {

using data::TDataSet;
using data::TField;

NombresCuenta::NombresCuenta(data::SClientDataSet& consulta, std::initializer_list<const TDataSet*> conCampos)
    : CdsNmNcmco(&consulta) {
    size_t i = 0;
    // Data sets beyond the third are ignored here and later use the shared last slot.
    for (const TDataSet* ds : conCampos)
        if (i < mConCampos.size()) mConCampos[i++] = ds;
}

const NombresCuenta::CamposCuenta& NombresCuenta::camposCuenta(TDataSet* ds) {
    // The module's movement data sets keep their declared fields; any other data set is
    // looked up each time.
    size_t i = 0;
    while (i < mConCampos.size() && mConCampos[i] != ds) ++i;
    // Unlisted data sets end the search with i at 3, the last slot.
    CamposCuenta& slot = mCampos[i];
    // The last slot is refilled on every call, because a matching address there does not prove its
    // field pointers are still valid.
    if (slot.ds != ds || &slot == &mCampos[3])
        slot = {ds, ds->FieldByName(QStringLiteral("COD_CUEN")), ds->FieldByName(QStringLiteral("COD_CONT")),
                ds->FieldByName(QStringLiteral("DtfNomCuen"))};
    return slot;
}

void NombresCuenta::calcular(TDataSet* DataSet) {
    const CamposCuenta& campos = camposCuenta(DataSet);
    CuentaClave& clave = mClaveActual;
    clave.empresa = ui::currentCompany();
    clave.plan = int16_t(campos.plan->AsInteger());
    campos.cuenta->ReadString(clave.cuenta);
    const QString& encontrado = nombreCuenta(clave);
    TField* nombre = campos.nombre;
    // The cache holds full names, since widths can differ between data sets: a width of 20 keeps
    // the first 20 characters.
    nombre->AsString(nombre->Size() > 0 ? encontrado.left(nombre->Size()) : encontrado);
}

const QString& NombresCuenta::nombreCuenta(const CuentaClave& clave) {
    static const QString kNomCuen = QStringLiteral("NOM_CUEN");
    auto it = mNombresCuenta.constFind(clave);
    if (it == mNombresCuenta.constEnd()) {
        CdsNmNcmco->Close();
        CdsNmNcmco->ParamByName(QStringLiteral("P_COD_EMPR"))->AsSmallInt(clave.empresa);
        CdsNmNcmco->ParamByName(QStringLiteral("P_COD_CUEN"))->AsString(clave.cuenta);
        CdsNmNcmco->ParamByName(QStringLiteral("P_COD_CONT"))->AsSmallInt(clave.plan);
        CdsNmNcmco->Open();
        // Inserting only after the query and read succeed means an exception leaves no entry, and
        // the next call asks again.
        it = mNombresCuenta.insert(clave, CdsNmNcmco->FieldByName(kNomCuen)->AsString());
    }
    // The reference points into the hash, so callers must use it before another insertion or
    // olvidar().
    return it.value();
}

QString NombresCuenta::nombreDe(TDataSet& DataSet, int pInRegistro) {
    const CamposCuenta& campos = camposCuenta(&DataSet);
    // Read as the fields read a null: chart 0, empty code.
    const rt::Variant plan = DataSet.valueAt(pInRegistro, campos.plan->Index());
    // A local key leaves mClaveActual untouched.
    const CuentaClave clave{ui::currentCompany(), int16_t(plan.IsNull() || plan.IsEmpty() ? 0 : plan.AsInteger()),
                            rt::VarToStr(DataSet.valueAt(pInRegistro, campos.cuenta->Index()))};
    const QString& encontrado = nombreCuenta(clave);
    const int ancho = campos.nombre->Size();
    return ancho > 0 ? encontrado.left(ancho) : encontrado;
}

} // namespace nmplimo
