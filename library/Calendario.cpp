/*
 * Adds to dates and counts the days between them, in real days ("A") or in a commercial calendar
 * of 30-day months ("C"), and gives month limits, month names and date texts. Both public day
 * counts run through diasEntre, whose flag selects how reversed ranges and the start day are
 * treated. Month and year steps go through EncodeDateC, which carries surplus months into the year
 * and shortens days 29 to 31 to fit the month, while day and week steps are plain additions. The
 * functions share no state; FechaServidor reads the settings file on each call.
 */
#include "library/Calendario.h"

#include "runtime/Exceptions.h"
#include "runtime/IniFile.h"
#include "runtime/Regional.h"
#include "runtime/Text.h"

#include <cmath>
#include <cstdlib>

namespace GnLibre {

namespace {

constexpr int64_t kMsPorDia = 86400000;

// Unit letters are plain ASCII; QChar::toUpper would also map letters such as U+017F to "S".
char16_t mayuscula(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? char16_t(u - (u'a' - u'A')) : u;
}

// Instants are compared on whole milliseconds: two values a whole number of days apart
// otherwise differ by a few units in the last place and truncate a day short.
int64_t aMilisegundos(rt::TDateTime dt) { return std::llround(dt * rt::MSecsPerDay); }

int16_t diasEntre(rt::TDateTime ini, rt::TDateTime fin, const QString& tipo, bool consolidado) {
    if (tipo.isEmpty())
        return 0;
    // Only the first letter counts, and only in upper case: "a" gives 0, as an empty text does.
    const char16_t calendario = tipo.at(0).unicode();
    if (calendario == u'A') {
        const int64_t ms = aMilisegundos(fin) - aMilisegundos(ini);
        // The sign is kept here: from the 10th back to the 1st is -9 days, plus one, so -8. The
        // other branch drops the sign and gives 10 for the same pair.
        if (consolidado)
            return static_cast<int16_t>((ms + kMsPorDia) / kMsPorDia);
        return static_cast<int16_t>(std::llabs(ms) / kMsPorDia + 1);
    }
    if (calendario != u'C')
        return 0;

    uint16_t y1, m1, d1, y2, m2, d2;
    rt::DecodeDate(ini, y1, m1, d1);
    rt::DecodeDate(fin, y2, m2, d2);
    // From the last day of one February to the day before the last of another: the end is
    // moved onto its February's last day so that both count as day 30.
    const bool finDeFebrero = m1 == 2 && m2 == 2 && ini == UltimoDiaDelMes(ini) &&
                              fin == UltimoDiaDelMes(fin) - 1;
    // Has to precede ValidarLimFecCalCom below, which turns only the last day of February into 30.
    if (finDeFebrero)
        ++d2;
    // A consolidated start only has 31 cut to 30. Otherwise a start in February keeps its own day
    // unless finDeFebrero holds, so 28 February to 31 March 2023 counts 30 + 2 + 1 = 33.
    if (consolidado)
        ValidarLimFecCalComInic(y1, m1, d1);
    else if (finDeFebrero || m1 != 2)
        ValidarLimFecCalCom(y1, m1, d1);
    ValidarLimFecCalCom(y2, m2, d2);
    // Both ends count, hence the added day: 15 January to 31 March 2023 is 60 + 15 + 1 = 76. The
    // February case leaves it out, so DiasEntre gives exactly 360 from 28 February 2023 to 28
    // February 2024.
    const int dias = (int(y2) - int(y1)) * 360 + (int(m2) - int(m1)) * 30 + (int(d2) - int(d1)) +
                     (finDeFebrero ? 0 : 1);
    // The count is 16-bit: wrapping once at the end equals wrapping at every step.
    return static_cast<int16_t>(dias);
}

} // namespace

rt::TDateTime EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia) {
    int ano = pSmAno;
    int mes = pSmMes;
    int dia = pSmDia;
    // Month 14 of 2023 becomes February 2024, and month 0 becomes December 2022. This comes before
    // the day is adjusted, because February's length depends on the final year.
    const int paso = mes <= 0 ? -1 : 1;
    while (mes < 1 || mes > 12) {
        ano += paso;
        mes -= paso * 12;
    }
    // Only days that some month can have are shortened; a day such as 0 or 32 reaches
    // rt::EncodeDate unchanged. The sign test on the year keeps a negative one from wrapping in
    // the unsigned cast.
    if (mes == 2) {
        if (dia >= 29 && dia <= 31)
            dia = (ano >= 0 && EsBisiesto(static_cast<uint16_t>(ano))) ? 29 : 28;
    } else if ((mes == 4 || mes == 6 || mes == 9 || mes == 11) && dia == 31) {
        dia = 30;
    }
    return rt::EncodeDate(ano, mes, dia);
}

rt::TDateTime SumaAFecha(int16_t pSmCantidad, QChar pChUnidad, rt::TDateTime pTDFecha,
                         bool pBoAjusteUnDia) {
    // The extra day is added before the unit is applied, so 30 January 2023 plus one month starts
    // from the 31st and ends on 28 February.
    const rt::TDateTime fecha = pBoAjusteUnDia ? pTDFecha + 1 : pTDFecha;
    switch (mayuscula(pChUnidad)) {
    case u'D':
        return fecha + pSmCantidad;
    case u'S':
        return fecha + 7.0 * pSmCantidad;
    case u'M':
        // The sum may leave 1 to 12; EncodeDateC folds it back. Month and year steps return a
        // whole date, whereas days and weeks keep the time of day.
        return EncodeDateC(static_cast<int16_t>(Year(fecha)),
                           static_cast<int16_t>(Month(fecha) + pSmCantidad),
                           static_cast<int16_t>(Day(fecha)));
    case u'A':
    case u'Y':
        return EncodeDateC(static_cast<int16_t>(Year(fecha) + pSmCantidad),
                           static_cast<int16_t>(Month(fecha)), static_cast<int16_t>(Day(fecha)));
    default:
        throw rt::Exception(QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
    }
}

rt::TDateTime SumaAFechaComerc(int16_t pSmCantidad, QChar pChUnidad, rt::TDateTime pTDFecha,
                               bool pBoAjusteUnDia, QChar pChTipoCalen) {
    // The unit is accepted in either case, but the calendar letter must be an upper-case C.
    if (mayuscula(pChUnidad) != u'D' || pChTipoCalen != QLatin1Char('C'))
        return SumaAFecha(pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia);
    const rt::TDateTime fecha = pBoAjusteUnDia ? pTDFecha + 1 : pTDFecha;
    int dias31 = 0;
    // Each 31st from the start to the uncorrected end, both included, pushes the result one day
    // further: 30 January 2023 plus 2 passes one, giving 2 February. Even a quantity of 0 moves a
    // 31st to the 1st.
    for (int i = 0; i <= pSmCantidad; ++i)
        if (Day(fecha + i) == 31)
            ++dias31;
    return fecha + pSmCantidad + dias31;
}

int16_t DiasEntre(rt::TDateTime pDTFechaIni, rt::TDateTime pDTFechaFin,
                  const QString& pStTipoDeCalentario) {
    return diasEntre(pDTFechaIni, pDTFechaFin, pStTipoDeCalentario, false);
}

int16_t DiasEntreConsol(rt::TDateTime pDTFechaIni, rt::TDateTime pDTFechaFin,
                        const QString& pStTipoDeCalentario) {
    return diasEntre(pDTFechaIni, pDTFechaFin, pStTipoDeCalentario, true);
}

// Works in place on the caller's variables and changes only the day; 28 February 2024 stays 28,
// while the 29th becomes 30.
void ValidarLimFecCalCom(uint16_t& pWoYear, uint16_t& pWoMonth, uint16_t& pWoDay) {
    if (pWoMonth == 2) {
        if (pWoDay == (EsBisiesto(pWoYear) ? 29 : 28))
            pWoDay = 30;
    } else if (pWoDay == 31) {
        pWoDay = 30;
    }
}

// Leaves the end of February alone, unlike ValidarLimFecCalCom; the unused parameters give both
// the same signature.
void ValidarLimFecCalComInic(uint16_t& /*pWoYear*/, uint16_t& /*pWoMonth*/, uint16_t& pWoDay) {
    if (pWoDay == 31)
        pWoDay = 30;
}

uint16_t Year(rt::TDateTime pTDFecha) {
    uint16_t y, m, d;
    rt::DecodeDate(pTDFecha, y, m, d);
    return y;
}

uint16_t Month(rt::TDateTime pTDFecha) {
    uint16_t y, m, d;
    rt::DecodeDate(pTDFecha, y, m, d);
    return m;
}

uint16_t Day(rt::TDateTime pTDFecha) {
    uint16_t y, m, d;
    rt::DecodeDate(pTDFecha, y, m, d);
    return d;
}

rt::TDateTime EneroPrimero(rt::TDateTime pDTFecha) { return rt::EncodeDate(Year(pDTFecha), 1, 1); }

rt::TDateTime DiciembreUltimo(rt::TDateTime pDTFecha) { return rt::EncodeDate(Year(pDTFecha), 12, 31); }

rt::TDateTime PrimerDiaDelMes(rt::TDateTime pDTFecha) {
    uint16_t y, m, d;
    rt::DecodeDate(pDTFecha, y, m, d);
    return rt::EncodeDate(y, m, 1);
}

rt::TDateTime UltimoDiaDelMes(rt::TDateTime pDTFecha) {
    // The month's own length rather than "first of next month minus one", which would have
    // to encode January of year 10000 for December 9999.
    uint16_t y, m, d;
    rt::DecodeDate(pDTFecha, y, m, d);
    return rt::EncodeDate(y, m, rt::DaysInMonth(y, m));
}

bool EsBisiesto(uint16_t Year) { return Year % 4 == 0; }

QString NombreMes(int16_t pSmMes, QChar pChTipo) {
    static const char* const kCompleto[12] = {"ENERO",  "FEBRERO", "MARZO",      "ABRIL",
                                              "MAYO",   "JUNIO",   "JULIO",      "AGOSTO",
                                              "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    static const char* const kCorto[12] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN",
                                           "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
    if (pSmMes < 1 || pSmMes > 12)
        return QString();
    // Any letter other than an upper-case C selects the short names.
    const auto& tabla = pChTipo == QLatin1Char('C') ? kCompleto : kCorto;
    return QString::fromLatin1(tabla[pSmMes - 1]);
}

QString FormatearFecha(rt::TDateTime pTDFecha, const QString& pStFormato) {
    // The whole format is put in lower case first, literal text included; FechaServidor passes its
    // own unchanged.
    return rt::FormatDateTime(rt::LowerCase(pStFormato), pTDFecha);
}

QString FechaServidor(rt::TDateTime pDTFecha) {
    const rt::TIniFile ini(rt::textosIniPath());
    const QString formato = ini.ReadString(QStringLiteral("FormatoFechaServidor"),
                                           QStringLiteral("Formato"), QString());
    // No default is assumed: an absent or empty setting raises.
    if (formato.isEmpty())
        throw rt::Exception(QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    return rt::FormatDateTime(formato, pDTFecha);
}

} // namespace GnLibre
