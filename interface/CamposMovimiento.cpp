/*
 * Turns one DefCampo table into a select list, data set fields and looked-up handles, so all three
 * follow the same rows in the same order.
 */
#include "CamposMovimiento.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "data/SClientDataSet.h"

#include <QStringList>

namespace nmplimo {

QString listaSeleccion(std::span<const DefCampo> campos) {
    QStringList lista;
    for (const DefCampo& c : campos)
        if (c.origen) lista << QLatin1String(c.origen);
    return lista.join(QStringLiteral(", "));
}

namespace {

void declarar(data::SClientDataSet& ds, const DefCampo& c, data::TFieldKind kind) {
    data::TField& f = ds.AddField(QString::fromLatin1(c.nombre), c.tipo, c.tamano, kind);
    if (c.marcas & kRequerido) f.Required(true);
    // The title is dereferenced unchecked, so a row without one needs "", not null.
    if (*c.titulo) f.DisplayLabel(QString::fromUtf8(c.titulo));
}

} // namespace

void declararCampos(data::SClientDataSet& ds, std::span<const DefCampo> campos) {
    for (const DefCampo& c : campos)
        if (!(c.marcas & kSinCampo)) declarar(ds, c, (c.marcas & kCalculado) ? data::fkCalculated : data::fkData);
}

void declararCamposLeidos(data::SClientDataSet& ds, std::span<const DefCampo> campos) {
    // A calculated row such as DtfNomCuen becomes plain data here; kRequerido still applies.
    for (const DefCampo& c : campos)
        if (c.marcas & kLeido) declarar(ds, c, data::fkData);
}

QString buscarCamposLeidos(const data::TDataSet& ds, std::span<const DefCampo> campos, std::span<const data::TField*> out) {
    QString falta;
    for (std::size_t i = 0; i < campos.size(); ++i) {
        if (!(campos[i].marcas & kLeido)) continue;
        // Stored by table row, not packed, so out needs campos.size() slots: COD_INTE, row 3 of
        // kCamposMovimiento, lands in out[3].
        out[i] = ds.FindField(QString::fromLatin1(campos[i].nombre));
        // Keeps the first missing name, yet later rows are still looked up.
        if (!out[i] && falta.isEmpty()) falta = QStringLiteral("Field '%1' not found").arg(QLatin1String(campos[i].nombre));
    }
    return falta;
}

} // namespace nmplimo
