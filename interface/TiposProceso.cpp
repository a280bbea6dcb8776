// The process types the form offers, one row each: a new output format is its own file and
// one row here.
#include "TiposProceso.h"

#include "ArchivoJson.h"

namespace nmplimo {

// Each format's own file defines its accessor.
const FormatoSalida& formatoPlano();
const FormatoSalida& formatoJson();

namespace {

std::vector<TipoProceso> tablaInicial() {
    return {
        {QStringLiteral("&Generar Archivo Plano"), &formatoPlano(), true, true},
        {QStringLiteral("Generar &JSON"), &formatoJson(), true, true},
        {QStringLiteral("En&viar JSON"), nullptr, false, true},
    };
}

struct Tabla {
    std::vector<TipoProceso> tipos = tablaInicial();
    const std::size_t incorporados = tipos.size();
};

Tabla& tabla() {
    static Tabla t;
    return t;
}

} // namespace

QString TipoProceso::etiqueta() const {
    // "&&" stands for an ampersand of the text itself.
    QString s = texto;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == QLatin1Char('&')) s.remove(i, 1);
    return s;
}

const std::vector<TipoProceso>& tiposProceso() { return tabla().tipos; }

const TipoProceso* tipoProceso(int indice) {
    const auto& t = tabla().tipos;
    return indice >= 0 && std::size_t(indice) < t.size() ? &t[std::size_t(indice)] : nullptr;
}

int registrarTipoProceso(TipoProceso tipo) {
    auto& t = tabla().tipos;
    t.push_back(std::move(tipo));
    return int(t.size()) - 1;
}

void retirarTipoProceso(int indice) {
    auto& t = tabla();
    if (indice >= int(t.incorporados) && std::size_t(indice) + 1 == t.tipos.size()) t.tipos.pop_back();
}

QString rechazoDeRuta(const TipoProceso& tipo, const QString& ruta) {
    if (tipo.reusaJson || !nombraArchivoJson(ruta)) return QString();
    return QStringLiteral("El tipo de proceso \"%1\" no reutiliza un archivo JSON: asigne la carpeta de destino")
        .arg(tipo.etiqueta());
}

bool recorreMovimientos(const TipoProceso& tipo, const QString& ruta) {
    return !tipo.envia() && !nombraArchivoJson(ruta);
}

const FormatoSalida* formatoDeTipo(int16_t pSmAccion) {
    const TipoProceso* t = tipoProceso(pSmAccion);
    return t ? t->formato : nullptr;
}

} // namespace nmplimo
