// The JSON file: an array of objects with the keys "CAMPO1" to "CAMPO34" (one per column of
// the record), each separator on a line of its own.
#include "FormatoSalida.h"
#include "RenderizadorRegistro.h"

namespace nmplimo {

namespace {

class FormatoJson final : public FormatoSalida {
public:
    QString nombreArchivo(const QString& carpeta, rt::TDateTime fecha, int32_t) const override {
        return carpeta + QStringLiteral("/Json_QNmPlimo_") + rt::FormatDateTime(QStringLiteral("DDMMYYYY"), fecha) +
               QStringLiteral(".json");
    }
    // Every column of the record: "CAMPOn" is the n-th.
    ConjuntoColumnas columnas() const override { return kColumnasRegistro; }
    QString apertura() const override { return QStringLiteral("[{\r\n"); }
    QString separador() const override { return QStringLiteral("},{\r\n"); }
    // The pair text ends with its own line break; JSON escapes tabs and line breaks.
    void agregarRegistro(const TRegistroInterfaz& r, QString& out) const override {
        agregarParesJson(r, columnas(), out);
    }
    QString cierre(const TotalesCorrida&) const override { return QStringLiteral("}]\r\n"); }
};

} // namespace

const FormatoSalida& formatoJson() {
    static const FormatoJson f;
    return f;
}

} // namespace nmplimo
