// The flat file: one tab-separated line per record, no header, no trailer.
#include "FormatoSalida.h"
#include "RenderizadorRegistro.h"

namespace nmplimo {

namespace {

class FormatoPlano final : public FormatoSalida {
public:
    QString nombreArchivo(const QString& carpeta, rt::TDateTime fecha, int32_t) const override {
        return carpeta + QStringLiteral("/ArchivoPlano_QNmPlimo_") + rt::FormatDateTime(QStringLiteral("DDMMYYYY"), fecha) +
               QStringLiteral(".txt");
    }
    // Every column of the record, CAMPO1 first.
    ConjuntoColumnas columnas() const override { return kColumnasRegistro; }
    void agregarRegistro(const TRegistroInterfaz& r, QString& out) const override {
        agregarLineaPlana(r, columnas(), out);
        out += QLatin1String("\r\n");
    }
    // A tab or line break inside a value would add a column or forge a line; any other
    // control character would cut or garble it.
    void comprobar(const TRegistroInterfaz& r, int32_t movimiento) const override {
        if (const int campo = campoQueRompeLinea(r, columnas()); campo >= 0)
            rechazarSaltoDeLinea(movimiento, nombreCampo(campo), r.Campos[size_t(campo)]);
    }
};

} // namespace

const FormatoSalida& formatoPlano() {
    static const FormatoPlano f;
    return f;
}

} // namespace nmplimo
