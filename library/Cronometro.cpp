#include "library/Cronometro.h"

#include "runtime/Exceptions.h"

#include <array>
#include <cmath>

namespace GnLibre {

namespace {

// Shared by every instance of the library module in the process, as the callers expect.
std::array<rt::TDateTime, 5> gCronometros{};

rt::TDateTime& ranura(uint8_t numero) {
    if (numero < 1 || numero > gCronometros.size())
        throw rt::EListError(QStringLiteral("Cronómetro %1 fuera del rango 1 a 5").arg(numero));
    return gCronometros[numero - 1];
}

char16_t mayuscula(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? char16_t(u - (u'a' - u'A')) : u;
}

// Floor division, so that a negative amount borrows from the part above.
int dividir(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

} // namespace

rt::TDateTime Cronometro(uint8_t pByCronometro, QChar pChAccion) {
    rt::TDateTime& inicio = ranura(pByCronometro);
    if (pChAccion == QLatin1Char('I')) {
        inicio = rt::Now();
        return inicio;
    }
    if (pChAccion == QLatin1Char('R'))
        return rt::Now() - inicio;
    throw rt::Exception(QStringLiteral("Accion inválida para la función Cronometro"));
}

void IniciarCronometro(uint8_t pByCronometro) { (void)Cronometro(pByCronometro, QLatin1Char('I')); }

rt::TDateTime GetTiempoCronometro(uint8_t pByCronometro) {
    return Cronometro(pByCronometro, QLatin1Char('R'));
}

rt::TDateTime SumaATiempo(int16_t pSmCantidad, QChar pChUnidad, rt::TDateTime pTDTiempo) {
    uint16_t hora, minuto, segundo, milisegundo;
    rt::DecodeTime(pTDTiempo, hora, minuto, segundo, milisegundo);
    int h = hora, m = minuto, s = segundo, ms = milisegundo;
    switch (mayuscula(pChUnidad)) {
    case u'H': h += pSmCantidad; break;
    case u'M': m += pSmCantidad; break;
    case u'S': s += pSmCantidad; break;
    case u'L': ms += pSmCantidad; break;
    default: break;
    }
    s += dividir(ms, 1000);
    ms -= dividir(ms, 1000) * 1000;
    m += dividir(s, 60);
    s -= dividir(s, 60) * 60;
    h += dividir(m, 60);
    m -= dividir(m, 60) * 60;
    return rt::EncodeTime(h, m, s, ms);
}

QString TimeEllapsed(rt::TDateTime pDtHorInic, rt::TDateTime pDtHorFina) {
    constexpr int64_t msDia = 86400000, msHora = 3600000, msMinuto = 60000, msSegundo = 1000;
    // Nearest millisecond, not truncation: a span of whole hours between two stored
    // instants often comes out a hair short in binary and would lose a second.
    int64_t resto = std::llround((pDtHorFina - pDtHorInic) * rt::MSecsPerDay);
    const int64_t dias = resto / msDia;
    resto -= dias * msDia;
    const int64_t horas = resto / msHora;
    resto -= horas * msHora;
    const int64_t minutos = resto / msMinuto;
    resto -= minutos * msMinuto;
    const int64_t segundos = resto / msSegundo;
    return QStringLiteral("%1D:%2H:%3M:%4S.").arg(dias).arg(horas).arg(minutos).arg(segundos);
}

} // namespace GnLibre
