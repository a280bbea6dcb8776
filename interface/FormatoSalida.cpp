#include "FormatoSalida.h"

#include "runtime/CodePage.h"
#include "runtime/Exceptions.h"

namespace nmplimo {

void sumar(TotalesCorrida& t, QStringView importe, bool debito) {
    rt::ExactDecimal v;
    if (!rt::ExactDecimal::parse(importe, t.separador, v)) v = rt::ExactDecimal::outOfRangeValue();
    (debito ? t.debitos : t.creditos) += v;
}

void FormatoSalida::comprobar(const TRegistroInterfaz&, int32_t) const {}

QString FormatoSalida::cierre(const TotalesCorrida&) const { return QString(); }

const rt::CodePage& FormatoSalida::paginaCodigos() const { return rt::CodePage::current(); }

void rechazarSaltoDeLinea(int32_t movimiento, const QString& campo) {
    throw rt::EConvertError(
        QStringLiteral("Movimiento %1: el campo %2 contiene un tabulador o un salto de línea").arg(movimiento).arg(campo));
}

} // namespace nmplimo
