/*
 * Checks how one payroll movement turns into a record of 34 text fields, and how that record is
 * rendered as a tab-separated line and as JSON pairs. Cases start from one default movement,
 * change it, and list just the fields that should then differ from a hand-written example.
 * Movements are loaded into an in-memory data set in list order and read with a cursor, so the
 * lists of cases, dates and names must stay in step with its rows. RegistroDelMovimiento, which
 * returns a new record per call, is held against the hand-written fields; ConstructorRegistro,
 * which refills a caller's record, is then held against RegistroDelMovimiento on awkward and
 * random values.
 */
#include "interface/DNmPlimo.h"
#include "interface/RegistroInterfaz.h"
#include "interface/RenderizadorRegistro.h"

#include "Movimientos.h"
#include "testmain/TestSupport.h"

#include "data/SClientDataSet.h"
#include "runtime/Exceptions.h"
#include "runtime/Regional.h"

#include <QMap>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

using nmplimo::TRegistroInterfaz;

// The movement fields the record reads, with the values of the documented example.
struct Movimiento {
    // Chooses the opening words of fields 8 and 9: N gives NOMINA, A PARAFISCALES, S SEGURIDAD
    // SOCIAL, P PROVISIONES and O OTROS. The other values tried, including lower-case n, blank,
    // empty and null, give NO INCLUIDO.
    rt::Variant TIP_CONT{QStringLiteral("N")};
    // Goes trimmed into field 14 unless SUB_CUE2 and COD_TREL together put a third party there.
    rt::Variant SUB_CUE1{QStringLiteral("510")};
    // Field 12 carries it trimmed, but it is compared in two ways. "S " still counts as S and
    // fills fields 27 and 33, while "K " and " K" do not count as K, so field 14 then stays with
    // SUB_CUE1. Both comparisons are case-sensitive for S, as the "s" case shows.
    rt::Variant SUB_CUE2{QStringLiteral("S")};
    // Sets field 13: D becomes S and C becomes H. Other values, lower-case d and null among them,
    // leave the field empty.
    rt::Variant NAT_TRAN{QStringLiteral("D")};
    // Replaces SUB_CUE1 in field 14 when SUB_CUE2 is exactly K and this value, once trimmed, is
    // neither empty nor "0". So " 900 " gives 900, whereas " 0 " falls back to 510.
    rt::Variant COD_TREL = rt::Variant::Null();
    // Field 17 shows it with at most 15 significant digits: 0.30000000000000004 gives 0.3 and
    // 1234567890123456 gives 1.23456789012346E15. Small values turn to an exponent between 1e-5,
    // written 0.00001, and 1e-6, written 1E-6. Null gives an empty field, which is not the same as
    // the 0 written for zero.
    rt::Variant VAL_TRAN{150.0};
    // Copied to field 19 without trimming, unlike the account and centre texts: " E03 " keeps both
    // blanks.
    rt::Variant COD_INTE{QStringLiteral("E01")};
    // Joined in field 25 with the account name, both trimmed, as "510 - SUELDOS". The separator is
    // written even when a side is null, so two nulls give " - ".
    rt::Variant COD_CUEN{QStringLiteral("510")};
    rt::Variant DtfNomCuen{QStringLiteral("SUELDOS")};
    // Field 29 takes the trimmed text only if the untrimmed value has at most 10 characters: "
    // 101    " (10) gives 101, but "   101     " (11) gives an empty field. Field 28 takes the
    // trimmed text when it starts with an upper-case C, D or I, whatever its length, so a
    // 12-character C centre fills 28 and leaves 29 empty.
    rt::Variant CCO_RELA{QStringLiteral("101")};
    // Held as a floating-point number, so field 33 follows the same number format as field 17,
    // separator included. The field is filled only when SUB_CUE2 trims to S.
    rt::Variant COD_EMPL{800.0};
    // Maps to the code in field 34: 1100, 1101, 1103 and 1104 give 500122, while 1105 and 1106
    // give 500123. Codes without a mapping, such as 1102, and null leave it empty. A mapped code
    // is also dropped when field 29 ends up empty, as with concept 5180 and an 11-digit centre.
    rt::Variant COD_CONC{int16_t(1100)};

    /// Each value with the name of its field.
    std::vector<std::pair<const char*, rt::Variant*>> valores() {
        // The pointers lead into this object, so they are valid only while it lives and is not
        // moved. They are writable because one caller sets all the values to null through them.
        // The names must match the data set's field names, since they are used for the lookup.
        return {{"TIP_CONT", &TIP_CONT}, {"SUB_CUE1", &SUB_CUE1},     {"SUB_CUE2", &SUB_CUE2}, {"NAT_TRAN", &NAT_TRAN},
                {"COD_TREL", &COD_TREL}, {"VAL_TRAN", &VAL_TRAN},     {"COD_INTE", &COD_INTE}, {"COD_CUEN", &COD_CUEN},
                {"DtfNomCuen", &DtfNomCuen}, {"CCO_RELA", &CCO_RELA}, {"COD_EMPL", &COD_EMPL}, {"COD_CONC", &COD_CONC}};
    }
};

/// An in-memory data set with the movement's fields, one record per movement.
std::unique_ptr<data::SClientDataSet> movimientos(const std::vector<Movimiento>& rows) {
    // The empty data set must already hold a field for each name in valores(), because rows are
    // appended at once and their fields looked up by name.
    auto ds = qvtest::movimientosVacios();
    ds->Name(QStringLiteral("CdsNmDncmo"));
    // Taken by value because valores() is not const and cannot be called on an element of the
    // const vector.
    for (Movimiento m : rows) {
        ds->Append();
        for (const auto& [name, value] : m.valores()) ds->FieldByName(QString::fromLatin1(name))->AsVariant(*value);
        ds->Post();
    }
    // Appending leaves the cursor on the last row. The callers read the current row and then call
    // Next, so they need to start from the first.
    ds->First();
    return ds;
}

// The fields of the documented example (31 October 2020, counter 0), worked out by hand.
QMap<int, QString> ejemplo() {
    // Keys are the one-based CAMPO numbers, whereas the Campos array counts from zero. A number
    // missing here, such as 3 or 28, means that the field must be empty. Fields 2, 5 and 11 keep
    // these values in each case of casos().
    return {{1, QStringLiteral("31.10.2020")},
            {2, QStringLiteral("SN")},
            {4, QStringLiteral("31.10.2020")},
            {5, QStringLiteral("COP")},
            {8, QStringLiteral("NOMINA OCTUBRE 2020")},
            {9, QStringLiteral("NOMINA OCTUBRE 2020")},
            {10, QStringLiteral("0")},
            {11, QStringLiteral("O")},
            {12, QStringLiteral("S")},
            {13, QStringLiteral("S")},
            {14, QStringLiteral("510")},
            {17, QStringLiteral("150")},
            {19, QStringLiteral("E01")},
            {25, QStringLiteral("510 - SUELDOS")},
            {27, QStringLiteral("Z2")},
            {29, QStringLiteral("101")},
            {33, QStringLiteral("800")},
            {34, QStringLiteral("500122")}};
}

// Decodes UTF-8 because the case texts contain accented letters, which a Latin-1 conversion would
// garble.
QString t(const char* s) { return QString::fromUtf8(s); }
rt::Variant v(const char* s) { return rt::Variant(QString::fromUtf8(s)); }
const rt::Variant kNull = rt::Variant::Null();

// One rule to check: a change to the default movement and the fields it should alter. Date and
// position stand apart from the movement because they are arguments of the build and not fields of
// the data set.
struct Caso {
    // Only points at the text and does not own it, so it has to be a string literal or something
    // else that outlives the case. It names the case in failure messages.
    const char* regla;
    // Runs later, when the rows are made, on a fresh default movement. Changes therefore never add
    // up from one case to the next, and anything the function needs must be captured by value.
    std::function<void(Movimiento&)> cambio;
    // An entry with an empty string is a real expectation: it says that a field filled in the
    // example must now be empty.
    QMap<int, QString> esperado;  // fields that differ from the example; amounts written with '.'
    // A fraction adds a time of day, which must not show in the result: 1 December 2021 plus 0.75
    // still gives 01.12.2021.
    rt::TDateTime fecha = rt::EncodeDate(2020, 10, 31);
    // Counts from zero and is written to field 10 as it is, so the second movement shows 1.
    int32_t posicion = 0;
};

// The table of rules. Most entries change one input, and the neighbouring entries mark where a
// rule stops applying: centres of 10 and 11 characters, concepts 1101 and 1102, amounts of 15 and
// 16 digits. When a rule changes, add the values on both sides of its new limit.
std::vector<Caso> casos() {
    // Fields 8 and 9 carry the same period text, so a change of type or month must be expected in
    // both.
    const auto periodo = [](const char* texto) { return QMap<int, QString>{{8, t(texto)}, {9, t(texto)}}; };
    // What every SUB_CUE2 other than S takes away from the example: the Z2 of field 27 and the
    // identification in field 33.
    const auto sinS = QMap<int, QString>{{27, QString()}, {33, QString()}};
    // Merges two sets of expectations, where the second wins on a shared key. Since `a` is a copy,
    // the shared sinS map is left unchanged for the following cases.
    auto with = [](QMap<int, QString> a, const QMap<int, QString>& b) {
        for (auto it = b.begin(); it != b.end(); ++it) a[it.key()] = it.value();
        return a;
    };
    std::vector<Caso> c = {
        {"el ejemplo", [](Movimiento&) {}, {}},
        {"TIP_CONT A", [](Movimiento& m) { m.TIP_CONT = v("A"); }, periodo("PARAFISCALES OCTUBRE 2020")},
        {"TIP_CONT S", [](Movimiento& m) { m.TIP_CONT = v("S"); }, periodo("SEGURIDAD SOCIAL OCTUBRE 2020")},
        {"TIP_CONT P", [](Movimiento& m) { m.TIP_CONT = v("P"); }, periodo("PROVISIONES OCTUBRE 2020")},
        {"TIP_CONT O", [](Movimiento& m) { m.TIP_CONT = v("O"); }, periodo("OTROS OCTUBRE 2020")},
        {"TIP_CONT X", [](Movimiento& m) { m.TIP_CONT = v("X"); }, periodo("NO INCLUIDO OCTUBRE 2020")},
        {"TIP_CONT blanco", [](Movimiento& m) { m.TIP_CONT = v(" "); }, periodo("NO INCLUIDO OCTUBRE 2020")},
        {"TIP_CONT vacío", [](Movimiento& m) { m.TIP_CONT = v(""); }, periodo("NO INCLUIDO OCTUBRE 2020")},
        {"TIP_CONT nulo", [](Movimiento& m) { m.TIP_CONT = kNull; }, periodo("NO INCLUIDO OCTUBRE 2020")},
        {"TIP_CONT n minúscula", [](Movimiento& m) { m.TIP_CONT = v("n"); }, periodo("NO INCLUIDO OCTUBRE 2020")},
        {"5 de enero de 2020", [](Movimiento&) {},
         {{1, t("05.01.2020")}, {4, t("05.01.2020")}, {8, t("NOMINA ENERO 2020")}, {9, t("NOMINA ENERO 2020")}},
         rt::EncodeDate(2020, 1, 5)},
        {"1 de diciembre de 2021 a media tarde", [](Movimiento&) {},
         {{1, t("01.12.2021")}, {4, t("01.12.2021")}, {8, t("NOMINA DICIEMBRE 2021")}, {9, t("NOMINA DICIEMBRE 2021")}},
         rt::EncodeDate(2021, 12, 1) + 0.75},
        {"segundo movimiento", [](Movimiento&) {}, {{10, t("1")}}, rt::EncodeDate(2020, 10, 31), 1},
        {"movimiento 12346", [](Movimiento&) {}, {{10, t("12345")}}, rt::EncodeDate(2020, 10, 31), 12345},
        {"SUB_CUE2 'S ' se recorta", [](Movimiento& m) { m.SUB_CUE2 = v("S "); }, {}},
        {"SUB_CUE2 's'", [](Movimiento& m) { m.SUB_CUE2 = v("s"); }, with(sinS, {{12, t("s")}})},
        {"SUB_CUE2 'C'", [](Movimiento& m) { m.SUB_CUE2 = v("C"); }, with(sinS, {{12, t("C")}})},
        {"SUB_CUE2 vacío", [](Movimiento& m) { m.SUB_CUE2 = v(""); }, with(sinS, {{12, QString()}})},
        {"SUB_CUE2 nulo", [](Movimiento& m) { m.SUB_CUE2 = kNull; }, with(sinS, {{12, QString()}})},
        {"K con tercero", [](Movimiento& m) { m.SUB_CUE2 = v("K"); m.COD_TREL = v("900123456"); },
         with(sinS, {{12, t("K")}, {14, t("900123456")}})},
        {"K con tercero entre blancos", [](Movimiento& m) { m.SUB_CUE2 = v("K"); m.COD_TREL = v(" 900 "); },
         with(sinS, {{12, t("K")}, {14, t("900")}})},
        {"K con tercero '0'", [](Movimiento& m) { m.SUB_CUE2 = v("K"); m.COD_TREL = v("0"); },
         with(sinS, {{12, t("K")}, {14, t("510")}})},
        {"K con tercero ' 0 '", [](Movimiento& m) { m.SUB_CUE2 = v("K"); m.COD_TREL = v(" 0 "); },
         with(sinS, {{12, t("K")}, {14, t("510")}})},
        {"K con tercero vacío", [](Movimiento& m) { m.SUB_CUE2 = v("K"); m.COD_TREL = v(""); },
         with(sinS, {{12, t("K")}, {14, t("510")}})},
        {"K con tercero en blanco", [](Movimiento& m) { m.SUB_CUE2 = v("K"); m.COD_TREL = v("   "); },
         with(sinS, {{12, t("K")}, {14, t("510")}})},
        {"K con tercero nulo", [](Movimiento& m) { m.SUB_CUE2 = v("K"); m.COD_TREL = kNull; },
         with(sinS, {{12, t("K")}, {14, t("510")}})},
        {"'K ' no es K sin recortar", [](Movimiento& m) { m.SUB_CUE2 = v("K "); m.COD_TREL = v("900123456"); },
         with(sinS, {{12, t("K")}, {14, t("510")}})},
        {"' K' no es K sin recortar", [](Movimiento& m) { m.SUB_CUE2 = v(" K"); m.COD_TREL = v("900123456"); },
         with(sinS, {{12, t("K")}, {14, t("510")}})},
        {"SUB_CUE1 entre blancos", [](Movimiento& m) { m.SUB_CUE1 = v(" 510506 "); }, {{14, t("510506")}}},
        {"SUB_CUE1 nulo", [](Movimiento& m) { m.SUB_CUE1 = kNull; }, {{14, QString()}}},
        {"naturaleza C", [](Movimiento& m) { m.NAT_TRAN = v("C"); }, {{13, t("H")}}},
        {"naturaleza X", [](Movimiento& m) { m.NAT_TRAN = v("X"); }, {{13, QString()}}},
        {"naturaleza en blanco", [](Movimiento& m) { m.NAT_TRAN = v(" "); }, {{13, QString()}}},
        {"naturaleza nula", [](Movimiento& m) { m.NAT_TRAN = kNull; }, {{13, QString()}}},
        {"naturaleza d minúscula", [](Movimiento& m) { m.NAT_TRAN = v("d"); }, {{13, QString()}}},
        {"centro '  D-01'", [](Movimiento& m) { m.CCO_RELA = v("  D-01"); }, {{28, t("D-01")}, {29, t("D-01")}}},
        {"centro de 12 con C", [](Movimiento& m) { m.CCO_RELA = v("C12345678901"); },
         {{28, t("C12345678901")}, {29, QString()}, {34, QString()}}},
        {"centro de 10 con C", [](Movimiento& m) { m.CCO_RELA = v("C123456789"); },
         {{28, t("C123456789")}, {29, t("C123456789")}}},
        {"centro I", [](Movimiento& m) { m.CCO_RELA = v("I-200"); }, {{28, t("I-200")}, {29, t("I-200")}}},
        {"centro Z", [](Movimiento& m) { m.CCO_RELA = v("Z-100"); }, {{29, t("Z-100")}}},
        {"centro d minúscula", [](Movimiento& m) { m.CCO_RELA = v("d-01"); }, {{29, t("d-01")}}},
        {"centro de 10 con blancos", [](Movimiento& m) { m.CCO_RELA = v("   101    "); }, {}},
        {"centro de 11 con blancos", [](Movimiento& m) { m.CCO_RELA = v("   101     "); }, {{29, QString()}, {34, QString()}}},
        {"centro de 11 dígitos con 1100", [](Movimiento& m) { m.CCO_RELA = v("12345678901"); }, {{29, QString()}, {34, QString()}}},
        {"centro de 40 con D", [](Movimiento& m) { m.CCO_RELA = v("D-PROYECTO ESPECIAL INFRAESTRUCTURA 2020"); },
         {{28, t("D-PROYECTO ESPECIAL INFRAESTRUCTURA 2020")}, {29, QString()}, {34, QString()}}},
        {"centro vacío", [](Movimiento& m) { m.CCO_RELA = v(""); }, {{29, QString()}, {34, QString()}}},
        {"centro nulo", [](Movimiento& m) { m.CCO_RELA = kNull; }, {{29, QString()}, {34, QString()}}},
        {"concepto 1101", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(1101)); }, {}},
        {"concepto 1103", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(1103)); }, {}},
        {"concepto 1104", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(1104)); }, {}},
        {"concepto 1105", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(1105)); }, {{34, t("500123")}}},
        {"concepto 1106", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(1106)); }, {{34, t("500123")}}},
        {"concepto 1107", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(1107)); }, {{34, t("500120")}}},
        {"concepto 1109", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(1109)); }, {{34, t("500124")}}},
        {"concepto 1111", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(1111)); }, {{34, t("500127")}}},
        {"concepto 1150", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(1150)); }, {{34, t("500130")}}},
        {"concepto 1364", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(1364)); }, {{34, t("500130")}}},
        {"concepto 1152", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(1152)); }, {{34, t("500128")}}},
        {"concepto 1250", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(1250)); }, {{34, t("500126")}}},
        {"concepto 5180", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(5180)); }, {{34, t("500129")}}},
        {"concepto 5182", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(5182)); }, {{34, t("500129")}}},
        {"concepto 5402", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(5402)); }, {{34, t("500129")}}},
        {"concepto 1102", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(1102)); }, {{34, QString()}}},
        {"concepto 1108", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(1108)); }, {{34, QString()}}},
        {"concepto 1110", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(1110)); }, {{34, QString()}}},
        {"concepto 0", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(0)); }, {{34, QString()}}},
        {"concepto nulo", [](Movimiento& m) { m.COD_CONC = kNull; }, {{34, QString()}}},
        {"concepto del grupo con centro de 11", [](Movimiento& m) { m.COD_CONC = rt::Variant(int16_t(5180)); m.CCO_RELA = v("12345678901"); },
         {{29, QString()}, {34, QString()}}},
        {"cuenta sin nombre", [](Movimiento& m) { m.DtfNomCuen = kNull; }, {{25, t("510 - ")}}},
        {"cuenta y nombre nulos", [](Movimiento& m) { m.COD_CUEN = kNull; m.DtfNomCuen = kNull; }, {{25, t(" - ")}}},
        {"cuenta y nombre entre blancos", [](Movimiento& m) { m.COD_CUEN = v("  510506"); m.DtfNomCuen = v(" APORTES SENA  "); },
         {{25, t("510506 - APORTES SENA")}}},
        {"nombre con comillas", [](Movimiento& m) { m.DtfNomCuen = v("BONIFICACIÓN \"MERA LIBERALIDAD\""); },
         {{25, t("510 - BONIFICACIÓN \"MERA LIBERALIDAD\"")}}},
        {"valor 12.5", [](Movimiento& m) { m.VAL_TRAN = rt::Variant(12.5); }, {{17, t("12.5")}}},
        {"valor nulo", [](Movimiento& m) { m.VAL_TRAN = kNull; }, {{17, QString()}}},
        {"valor 0", [](Movimiento& m) { m.VAL_TRAN = rt::Variant(0.0); }, {{17, t("0")}}},
        {"valor negativo", [](Movimiento& m) { m.VAL_TRAN = rt::Variant(-250.75); }, {{17, t("-250.75")}}},
        {"valor 0.00001", [](Movimiento& m) { m.VAL_TRAN = rt::Variant(0.00001); }, {{17, t("0.00001")}}},
        {"valor 1e-6", [](Movimiento& m) { m.VAL_TRAN = rt::Variant(1e-6); }, {{17, t("1E-6")}}},
        {"valor 1e16", [](Movimiento& m) { m.VAL_TRAN = rt::Variant(1e16); }, {{17, t("1E16")}}},
        {"valor de 16 cifras enteras", [](Movimiento& m) { m.VAL_TRAN = rt::Variant(1234567890123456.0); },
         {{17, t("1.23456789012346E15")}}},
        {"valor de 15 cifras", [](Movimiento& m) { m.VAL_TRAN = rt::Variant(999999999999999.0); }, {{17, t("999999999999999")}}},
        {"valor 1234567.891", [](Movimiento& m) { m.VAL_TRAN = rt::Variant(1234567.891); }, {{17, t("1234567.891")}}},
        {"valor 0.1 + 0.2", [](Movimiento& m) { m.VAL_TRAN = rt::Variant(0.30000000000000004); }, {{17, t("0.3")}}},
        {"valor con 17 cifras", [](Movimiento& m) { m.VAL_TRAN = rt::Variant(123456789.12345679); }, {{17, t("123456789.123457")}}},
        {"código interno entre blancos", [](Movimiento& m) { m.COD_INTE = v(" E03 "); }, {{19, t(" E03 ")}}},
        {"código interno nulo", [](Movimiento& m) { m.COD_INTE = kNull; }, {{19, QString()}}},
        {"código interno con tildes", [](Movimiento& m) { m.COD_INTE = v("MEDELLÍN-Ñ04"); }, {{19, t("MEDELLÍN-Ñ04")}}},
        {"identificación larga", [](Movimiento& m) { m.COD_EMPL = rt::Variant(1020304050.0); }, {{33, t("1020304050")}}},
        {"identificación con decimales", [](Movimiento& m) { m.COD_EMPL = rt::Variant(12.5); }, {{33, t("12.5")}}},
        {"identificación nula", [](Movimiento& m) { m.COD_EMPL = kNull; }, {{33, QString()}}},
    };
    return c;
}

// Row i of the result belongs to case i. The build functions and the walks depend on that order,
// because a row carries nothing that identifies its case.
std::unique_ptr<data::SClientDataSet> movimientosDe(const std::vector<Caso>& cs) {
    std::vector<Movimiento> rows;
    for (const Caso& c : cs) {
        // A new default movement per case keeps one case's change out of the next row.
        Movimiento m;
        c.cambio(m);
        rows.push_back(m);
    }
    return movimientos(rows);
}

/// The records of the cases' movements by the rules as they are written down.
std::vector<TRegistroInterfaz> construir(const std::vector<Caso>& cs, QChar sep) {
    // RegistroDelMovimiento reads the row the cursor is on, so the data set advances once per case
    // and the vector ends up indexed like `cs`.
    auto ds = movimientosDe(cs);
    std::vector<TRegistroInterfaz> out;
    for (const Caso& c : cs) {
        out.push_back(nmplimo::RegistroDelMovimiento(*ds, c.fecha, c.posicion, sep));
        ds->Next();
    }
    return out;
}

/// The same through the export's builder, one record reused from movement to movement.
std::vector<TRegistroInterfaz> construirRapido(const std::vector<Caso>& cs, QChar sep) {
    auto ds = movimientosDe(cs);
    // Bound to the data set once, before the walk. It is given no row afterwards, so it follows
    // the cursor as Next moves it, and the data set has to outlive it.
    nmplimo::ConstructorRegistro builder(*ds);
    std::vector<TRegistroInterfaz> out;
    // Declared outside the loop on purpose: a field that the builder fails to reset would keep the
    // previous movement's text and show up in the copy pushed below.
    TRegistroInterfaz r;
    for (const Caso& c : cs) {
        builder.construir(c.fecha, builder.periodo(c.fecha), c.posicion, sep, r);
        out.push_back(r);
        ds->Next();
    }
    return out;
}

// The parameter is the decimal separator, since the regional setting changes the text of the
// numeric fields.
class RegistroInterfaz : public ::testing::TestWithParam<char> {};

// Every rule, field by field, under the regional decimal separator.
TEST_P(RegistroInterfaz, FieldsFollowTheRules) {
    // The separator is written to the settings before formatSettings() is read. The assertion then
    // stops the test if the setting did not take effect, because all the amounts would otherwise
    // be compared under the wrong separator.
    qvtest::SettingsDir settings;
    settings.writeTextos(QByteArray("[Regional]\nSeparadorDecimal=") + GetParam() + "\n");
    const QChar sep = rt::formatSettings().DecimalSeparator;
    ASSERT_EQ(sep, QLatin1Char(GetParam()));

    const std::vector<Caso> cs = casos();
    const std::vector<TRegistroInterfaz> records = construir(cs, sep);
    for (size_t i = 0; i < cs.size(); ++i) {
        SCOPED_TRACE(cs[i].regla);
        // Starts again from the full example for each case and overlays the differences, so an
        // unintended change in a field that the case does not mention is caught too.
        QMap<int, QString> esperado = ejemplo();
        for (auto it = cs[i].esperado.begin(); it != cs[i].esperado.end(); ++it) esperado[it.key()] = it.value();
        // Expected amounts are written with a point and converted here: under the comma, 12.5
        // becomes 12,5. Only 17 and 33 are touched, because the points in the dates of fields 1
        // and 4 do not depend on the setting.
        for (int campo : {17, 33}) esperado[campo].replace(QLatin1Char('.'), sep);
        for (int campo = 1; campo <= TRegistroInterfaz::kCampos; ++campo) {
            SCOPED_TRACE(campo);
            // value() gives an empty string for a number that is not in the map, which is how the
            // unlisted fields are required to be empty. The subtraction turns the one-based number
            // into an array index.
            EXPECT_EQ(records[i].Campos[size_t(campo - 1)], esperado.value(campo));
        }
    }
}

// The names are spelled out because a test name may hold only letters, digits and underscores, so
// the separator character itself cannot be used.
INSTANTIATE_TEST_SUITE_P(Separadores, RegistroInterfaz, ::testing::Values('.', ','),
                         [](const ::testing::TestParamInfo<char>& p) { return p.param == ',' ? "Coma" : "Punto"; });

// The example rendered both ways, written out by hand.
TEST(RenderizacionRegistro, FlatLineAndJsonPairsOfTheExample) {
    const std::vector<TRegistroInterfaz> r = construir({Caso{"el ejemplo", [](Movimiento&) {}, {}}}, QLatin1Char('.'));
    const QString plana = QStringLiteral(
        "31.10.2020\tSN\t\t31.10.2020\tCOP\t\t\tNOMINA OCTUBRE 2020\tNOMINA OCTUBRE 2020\t0\tO\tS\tS\t510\t\t\t150\t\tE01\t\t\t\t\t\t"
        "510 - SUELDOS\t\tZ2\t\t101\t\t\t\t800\t500122\t");
    EXPECT_EQ(nmplimo::LineaPlana(r[0]), plana);
    // A tab follows each field, the last one included, so 34 fields give 34 tabs and not 33.
    EXPECT_EQ(plana.count(QLatin1Char('\t')), 34);

    // Empty fields are still written, as "". A comma and CRLF part the pairs, while the last pair
    // ends in CRLF alone. The braces around the object are not part of this text.
    const QString pares = QStringLiteral(
        "\"CAMPO1\":\"31.10.2020\",\r\n\"CAMPO2\":\"SN\",\r\n\"CAMPO3\":\"\",\r\n\"CAMPO4\":\"31.10.2020\",\r\n"
        "\"CAMPO5\":\"COP\",\r\n\"CAMPO6\":\"\",\r\n\"CAMPO7\":\"\",\r\n\"CAMPO8\":\"NOMINA OCTUBRE 2020\",\r\n"
        "\"CAMPO9\":\"NOMINA OCTUBRE 2020\",\r\n\"CAMPO10\":\"0\",\r\n\"CAMPO11\":\"O\",\r\n\"CAMPO12\":\"S\",\r\n"
        "\"CAMPO13\":\"S\",\r\n\"CAMPO14\":\"510\",\r\n\"CAMPO15\":\"\",\r\n\"CAMPO16\":\"\",\r\n\"CAMPO17\":\"150\",\r\n"
        "\"CAMPO18\":\"\",\r\n\"CAMPO19\":\"E01\",\r\n\"CAMPO20\":\"\",\r\n\"CAMPO21\":\"\",\r\n\"CAMPO22\":\"\",\r\n"
        "\"CAMPO23\":\"\",\r\n\"CAMPO24\":\"\",\r\n\"CAMPO25\":\"510 - SUELDOS\",\r\n\"CAMPO26\":\"\",\r\n"
        "\"CAMPO27\":\"Z2\",\r\n\"CAMPO28\":\"\",\r\n\"CAMPO29\":\"101\",\r\n\"CAMPO30\":\"\",\r\n\"CAMPO31\":\"\",\r\n"
        "\"CAMPO32\":\"\",\r\n\"CAMPO33\":\"800\",\r\n\"CAMPO34\":\"500122\"\r\n");
    EXPECT_EQ(nmplimo::TextoParesJson(r[0]), pares);

    // The export's appending forms add the same to what is there.
    QString out = QStringLiteral("[{\r\n");
    // Starting from text that is already there shows that the appending forms neither clear nor
    // overwrite the output.
    nmplimo::agregarParesJson(r[0], nmplimo::kColumnasRegistro, out);
    EXPECT_EQ(out, QStringLiteral("[{\r\n") + pares);
    out = QStringLiteral("x");
    nmplimo::agregarLineaPlana(r[0], nmplimo::kColumnasRegistro, out);
    EXPECT_EQ(out, QStringLiteral("x") + plana);
}

// Quotation mark, reverse solidus and control characters are escaped in the JSON pair text
// and written as they are in the flat line; nothing else is escaped.
TEST(RenderizacionRegistro, JsonEscapesOnlyWhatTheStandardRequires) {
    const std::vector<TRegistroInterfaz> r = construir(
        {Caso{"nombre raro", [](Movimiento& m) { m.DtfNomCuen = rt::Variant(QStringLiteral("A\"B\\C\tD\nE\rF\x01G\x1f/Ñ€\x7f")); }, {}}},
        QLatin1Char('.'));
    const QString campo25 = QStringLiteral("510 - A\"B\\C\tD\nE\rF\x01G\x1f/Ñ€\x7f");
    // The record holds the raw text. Escaping belongs to the JSON rendering alone, so the same
    // record can serve both outputs.
    EXPECT_EQ(r[0].Campos[24], campo25);
    EXPECT_TRUE(nmplimo::LineaPlana(r[0]).contains(campo25));
    EXPECT_TRUE(nmplimo::TextoParesJson(r[0]).contains(
        QStringLiteral("\r\n\"CAMPO25\":\"510 - A\\\"B\\\\C\\tD\\nE\\rF\\u0001G\\u001f/Ñ€\x7f\",\r\n")))
        << nmplimo::TextoParesJson(r[0]).toStdString();

    const QString raros = QStringLiteral("\b\f\x00\x0b");
    EXPECT_EQ(nmplimo::TextoJson(raros), QStringLiteral("\\b\\f\\u0000\\u000b"));
    QString s;
    nmplimo::escaparJson(raros, s);
    EXPECT_EQ(s, QStringLiteral("\\b\\f\\u0000\\u000b"));
}

// Field 13 of a nature other than C or D is empty, never the previous movement's, though the
// export reuses one record.
TEST(RegistroInterfazSecuencia, IndicatorIsNotCarriedOver) {
    // Each nature that must give an empty field comes right after one that fills it: C then X, D
    // then blank. The expected run is H, empty, S, empty, and a value left in the reused record
    // would repeat H or S.
    const std::vector<TRegistroInterfaz> r = construirRapido(
        {Caso{"C", [](Movimiento& m) { m.NAT_TRAN = v("C"); }, {}}, Caso{"X", [](Movimiento& m) { m.NAT_TRAN = v("X"); }, {}},
         Caso{"D", [](Movimiento&) {}, {}}, Caso{"blanco", [](Movimiento& m) { m.NAT_TRAN = v(" "); }, {}}},
        QLatin1Char('.'));
    EXPECT_EQ(r[0].Campos[12], QStringLiteral("H"));
    EXPECT_EQ(r[1].Campos[12], QString());
    EXPECT_EQ(r[2].Campos[12], QStringLiteral("S"));
    EXPECT_EQ(r[3].Campos[12], QString());
}

// A movement whose data set lacks a field fails the build with the data set's message,
// naming the first field of the movement table it lacks.
TEST(RegistroInterfazSecuencia, MissingFieldFailsEveryBuild) {
    // Holds just one of the fields that the record reads. Many are missing, so the expected
    // message also fixes which of them is reported first.
    data::SClientDataSet ds;
    ds.AddField(QStringLiteral("SUB_CUE1"), data::ftString, 20);
    ds.CreateDataSet();
    ds.Append();
    ds.Post();
    const rt::TDateTime fecha = rt::EncodeDate(2020, 10, 31);
    // Built outside the lambda that catches errors, so the constructor must accept an incomplete
    // data set. The error is due when the builder is used.
    nmplimo::ConstructorRegistro builder(ds);
    TRegistroInterfaz r;
    // Returns the message of the error raised, or a text that matches no expectation when nothing
    // is raised. Only EDatabaseError is caught, so another kind of exception fails the test by
    // itself.
    const auto mensaje = [](auto&& construir) {
        try {
            construir();
        } catch (const rt::EDatabaseError& e) {
            return e.Message();
        }
        return QStringLiteral("built a record without COD_EMPL");
    };
    // The second round shows that the error is not reported just once: a builder that has already
    // failed must fail again with the same message.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mensaje([&] { builder.construir(fecha, QString(), 0, QLatin1Char('.'), r); }),
                  QStringLiteral("Field 'COD_EMPL' not found"));
        EXPECT_EQ(mensaje([&] { builder.periodo(fecha); }), QStringLiteral("Field 'COD_EMPL' not found"));
        EXPECT_EQ(mensaje([&] { nmplimo::RegistroDelMovimiento(ds, fecha, 0, QLatin1Char('.')); }),
                  QStringLiteral("Field 'COD_EMPL' not found"));
    }
}

// The flat line's check finds a tab, CR or LF at any position of any field, and takes no
// other character below a blank, nor one above 0x7FFF, for one.
TEST(RenderizacionRegistro, LineBreakingCharacterFoundAnywhere) {
    const QString base = QStringLiteral("ABCDEFGHIJKLM");
    // Every control character: tab and line breaks, and those that cut or garble a line.
    for (const QChar ch : {QChar(u'\t'), QChar(u'\r'), QChar(u'\n'), QChar(0), QChar(0x01), QChar(0x1b), QChar(0x1f), QChar(0x7f),
                           QChar(0x85), QChar(0x9f)}) {
        // The first field, one in the middle and the last, given as zero-based indexes into
        // Campos. campoQueRompeLinea answers with the same kind of index, and with -1 when it
        // finds nothing.
        for (int campo : {0, 16, TRegistroInterfaz::kCampos - 1}) {
            for (qsizetype at = 0; at < base.size(); ++at) {
                SCOPED_TRACE(testing::Message() << "char " << int(ch.unicode()) << " field " << campo << " at " << at);
                TRegistroInterfaz r;
                // replace() works in place, so it is applied to a copy and the base text stays
                // whole for the next position.
                r.Campos[size_t(campo)] = QString(base).replace(at, 1, ch);
                EXPECT_EQ(nmplimo::campoQueRompeLinea(r), campo);
            }
        }
    }
    // Units whose low byte is a control character, and the characters next to them, are none.
    TRegistroInterfaz r;
    r.Campos[3] = QStringLiteral("a ~\u00a0\u00ff\u2028 b");
    // In 0x8009 and 0x800A the low bytes are those of tab and LF, in 0x017F that of 0x7F and in
    // 0x1E85 that of 0x85. A check that looked at the low byte alone, or compared the units as
    // signed numbers, would wrongly report this field.
    r.Campos[4] = QString(9, QChar(0x8009)) + QChar(0xFFFF) + QChar(0x000A + 0x8000) + QChar(0x017F) + QChar(0x1E85);
    EXPECT_EQ(nmplimo::campoQueRompeLinea(r), -1);
    // The line feed is the eighth character, after seven accented letters. Fields 3 and 4 are
    // still filled, so the search has to pass over them and answer 5.
    r.Campos[5] = QStringLiteral("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\n");
    EXPECT_EQ(nmplimo::campoQueRompeLinea(r), 5);
}

TEST(RegistroInterfazTextos, MonthNamesAndTexts) {
    TDtmNmPlimo module(nullptr);
    // Listed from January, so month m is at index m - 1. Numbers outside 1 to 12, such as 0 and
    // 13, must give an empty text and not an error.
    const char* const meses[] = {"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO", "JULIO", "AGOSTO", "SEPTIEMBRE",
                                 "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    for (uint16_t m = 1; m <= 12; ++m) EXPECT_EQ(module.GetMes(m), QString::fromLatin1(meses[m - 1]));
    EXPECT_EQ(module.GetMes(0), QString());
    EXPECT_EQ(module.GetMes(13), QString());
    EXPECT_EQ(nmplimo::TextoPeriodo(QStringLiteral("OTROS"), rt::EncodeDate(2020, 2, 29)), QStringLiteral("OTROS FEBRERO 2020"));
}

// ---- the export's builder and renderings against the rules as written ----

// What a movement becomes: its flat line and its JSON pairs, or the message it fails with.
struct Textos {
    // Either the two texts are filled or `fallo` is. Comparing all three therefore also catches a
    // movement that fails one way and succeeds the other.
    QString plana, json, fallo;
};

// The reference side of the comparison. It keeps nothing between calls, so its answer depends only
// on the current row and the arguments. Errors become a message, so that a failing movement can be
// compared like any other.
Textos porLasReglas(const data::TDataSet& ds, rt::TDateTime fecha, int32_t posicion, QChar sep) {
    try {
        const TRegistroInterfaz r = nmplimo::RegistroDelMovimiento(ds, fecha, posicion, sep);
        return {nmplimo::LineaPlana(r), nmplimo::TextoParesJson(r), QString()};
    } catch (const std::exception& e) {
        return {QString(), QString(), rt::messageOf(e)};
    }
}

// The export's way: one builder and one record for the whole walk, each text appended to
// what the output already holds, a failed movement's record filled again by the next.
class PorElRenderizador {
public:
    // The data set is bound here for the whole walk and must outlive this object. Its cursor is
    // moved by the caller, never by this class.
    explicit PorElRenderizador(const data::TDataSet& ds) : mBuilder(ds) {}
    Textos textos(rt::TDateTime fecha, int32_t posicion, QChar sep) {
        try {
            // A failure leaves before anything is appended, so the accumulated texts keep only
            // complete movements, and the record is filled again by the next call whatever state
            // it was left in.
            mBuilder.construir(fecha, mBuilder.periodo(fecha), posicion, sep, mRegistro);
        } catch (const std::exception& e) {
            return {QString(), QString(), rt::messageOf(e)};
        }
        // The lengths are taken before appending so that mid() can cut out just what this movement
        // added. Text written over the earlier part or an output that was cleared would make the
        // piece differ from the reference.
        const qsizetype plana = mPlana.size(), json = mJson.size();
        nmplimo::agregarLineaPlana(mRegistro, nmplimo::kColumnasRegistro, mPlana);
        nmplimo::agregarParesJson(mRegistro, nmplimo::kColumnasRegistro, mJson);
        return {mPlana.mid(plana), mJson.mid(json), QString()};
    }

private:
    nmplimo::ConstructorRegistro mBuilder;
    TRegistroInterfaz mRegistro;
    QString mPlana, mJson;
};

// The arguments of one build that the data set does not hold. Entry i goes with row i.
struct Recorrido {
    rt::TDateTime fecha;
    int32_t posicion;
};

// Every movement of `ds` in order, both ways; the first difference is reported with the
// movement that shows it.
void compararRecorrido(data::TDataSet& ds, const std::vector<Recorrido>& pasos, const std::vector<std::string>& nombres,
                       QChar sep) {
    PorElRenderizador rapido(ds);
    ds.First();
    // `pasos`, `nombres` and the rows must have the same length and order. Both ways read the same
    // current row before Next moves on.
    for (size_t i = 0; i < pasos.size(); ++i, ds.Next()) {
        SCOPED_TRACE(nombres[i]);
        const Textos esperado = porLasReglas(ds, pasos[i].fecha, pasos[i].posicion, sep);
        const Textos visto = rapido.textos(pasos[i].fecha, pasos[i].posicion, sep);
        EXPECT_EQ(visto.fallo, esperado.fallo);
        EXPECT_EQ(visto.plana, esperado.plana);
        EXPECT_EQ(visto.json, esperado.json);
        // Stops at the first difference, because a record left in a wrong state could make the
        // following rows differ as well. HasFailure looks at the whole test, so an earlier failure
        // also ends the walk after one row.
        if (::testing::Test::HasFailure()) return;
    }
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Values the rules handle in a way of their own: exponents, 15 and more significant digits,
// the bound of exact sums, nulls, faults, texts as long as their fields, accents, escapes.
std::vector<Caso> incomodos() {
    std::vector<Caso> c;
    const double importes[] = {1e-5, 1e-6, 1.5e-300, 5e-324, -2.5e-7, 1e15, 1e16, 1.5e300, 999999999999999.0,
                               1234567890123456.0, 0.30000000000000004, 123456789.12345679, 0.1, -0.0, 9.999e36,
                               1e37, 1e308, kInf, -kInf, kNan};
    for (double x : importes) {
        // `x` is captured by value because the change runs after this loop has ended.
        c.push_back({"VAL_TRAN", [x](Movimiento& m) { m.VAL_TRAN = rt::Variant(x); }, {}});
        c.push_back({"COD_EMPL con S", [x](Movimiento& m) { m.COD_EMPL = rt::Variant(x); }, {}});
        // With C in place of S, field 33 should stay empty, so this covers a difficult number that
        // is not supposed to be written.
        c.push_back({"COD_EMPL sin S", [x](Movimiento& m) { m.COD_EMPL = rt::Variant(x); m.SUB_CUE2 = v("C"); }, {}});
    }
    c.push_back({"todo nulo", [](Movimiento& m) {
                     for (const auto& valor : m.valores()) *valor.second = kNull;
                 }, {}});
    c.push_back({"textos largos", [](Movimiento& m) {
                     // K makes the 30-character third party reach field 14. The centre below has
                     // 100 characters and starts with D, so it goes to field 28 and leaves 29 and
                     // 34 empty.
                     m.SUB_CUE2 = v("K");
                     m.COD_TREL = rt::Variant(QString(30, QLatin1Char('9')));
                     m.COD_INTE = rt::Variant(QStringLiteral("ÁÉÍÓÚÑáéíóúñÜü€—«»¿¡"));
                     m.COD_CUEN = rt::Variant(QStringLiteral("  ") + QString(28, QLatin1Char('5')));
                     m.DtfNomCuen = rt::Variant(QString(59, QChar(0x00D1)) + QLatin1Char(' '));
                     m.CCO_RELA = rt::Variant(QStringLiteral("D") + QString(99, QChar(0x00C9)));
                 }, {}});
    c.push_back({"escapes", [](Movimiento& m) {
                     m.DtfNomCuen = rt::Variant(QStringLiteral("A\"B\\C\tD\nE\rF\bG\fH") + QChar(0) + QChar(0x1f) + QChar(0x7f));
                     m.COD_INTE = rt::Variant(QStringLiteral("\\\"/"));
                 }, {}});
    return c;
}

class RenderizadorRegistro : public ::testing::TestWithParam<char> {};

// The rules' cases and the awkward values, one walk, in order.
TEST_P(RenderizadorRegistro, GivesTheTextsOfTheRules) {
    const QChar sep = QLatin1Char(GetParam());
    // The rows, dates and names below all come from this one joined list, which is what keeps them
    // aligned.
    std::vector<Caso> cs = casos();
    for (Caso& c : incomodos()) cs.push_back(std::move(c));
    std::vector<Recorrido> pasos;
    std::vector<std::string> nombres;
    for (const Caso& c : cs) {
        pasos.push_back({c.fecha, c.posicion});
        nombres.push_back(c.regla);
    }
    auto ds = movimientosDe(cs);
    compararRecorrido(*ds, pasos, nombres, sep);
}

// Movements drawn at random from the values above, so every value follows every other in the
// reused record, on three process dates.
TEST_P(RenderizadorRegistro, GivesTheTextsOfTheRulesForAnyOrder) {
    const QChar sep = QLatin1Char(GetParam());
    auto textos = [](std::initializer_list<const char*> l) {
        // Each pool begins with null, so null is drawn for any field as often as any other entry
        // of its pool.
        std::vector<rt::Variant> out{kNull};
        for (const char* t : l) out.push_back(v(t));
        return out;
    };
    auto numeros = [](std::initializer_list<double> l) {
        std::vector<rt::Variant> out{kNull};
        for (double x : l) out.push_back(rt::Variant(x));
        return out;
    };
    const std::vector<rt::Variant> tipos = textos({"N", "A", "S", "P", "O", "X", " ", "", "n"});
    const std::vector<rt::Variant> subCue1 = textos({"510", " 510506 ", "", "51050612345678901234"});
    const std::vector<rt::Variant> subCue2 = textos({"S", "S ", "s", "K", "K ", " K", "C", ""});
    const std::vector<rt::Variant> naturalezas = textos({"C", "D", "X", " ", "d"});
    const std::vector<rt::Variant> terceros = textos({"900123456", " 900 ", "0", " 0 ", "", "   "});
    const std::vector<rt::Variant> importes =
        numeros({150, 12.5, 0, -250.75, 1e-5, 1e-6, 1e16, 1234567890123456.0, 999999999999999.0, 0.30000000000000004,
                 123456789.12345679, 1.5e300, 1e308, kInf, kNan});
    const std::vector<rt::Variant> internos = textos({"E01", " E03 ", "MEDELLÍN-Ñ04", "ABCDEFGHIJKLMNOPQRST"});
    const std::vector<rt::Variant> cuentas = textos({"510", "  510506", ""});
    const std::vector<rt::Variant> nombresCuenta = textos({"SUELDOS", " APORTES SENA  ", "BONIFICACIÓN \"MERA LIBERALIDAD\"",
                                                      "OTROS \\ DOTACIÓN", "A\tB\nC\x01"});
    const std::vector<rt::Variant> centros =
        textos({"101", "  D-01", "C12345678901", "C123456789", "I-200", "Z-100", "d-01", "   101    ", "   101     ",
                "D-PROYECTO ESPECIAL INFRAESTRUCTURA 2020", ""});
    const std::vector<rt::Variant> empleados = numeros({800, 1020304050, 12.5, 1e16, kInf});
    std::vector<rt::Variant> conceptos{kNull};
    // The codes include some with no mapping and the largest 16-bit value. The cast is needed
    // because the field is held as int16_t.
    for (int codigo : {1100, 1105, 1107, 1109, 1111, 1150, 1152, 1250, 5180, 1102, 0, -1, 32767})
        conceptos.push_back(rt::Variant(int16_t(codigo)));
    const rt::TDateTime fechas[] = {rt::EncodeDate(2020, 10, 31), rt::EncodeDate(2021, 1, 5) + 0.5, rt::EncodeDate(1999, 12, 31)};

    // The fixed seed repeats the same rows on each run with a given standard library, so a
    // reported movement number can be found again. Adding a draw or changing the size of a pool
    // shifts the rows that follow.
    std::mt19937 azar(20201031);
    auto uno = [&azar](const std::vector<rt::Variant>& de) { return de[std::uniform_int_distribution<size_t>(0, de.size() - 1)(azar)]; };
    std::vector<Movimiento> rows;
    std::vector<Recorrido> pasos;
    std::vector<std::string> nombres;
    for (int i = 0; i < 3000; ++i) {
        Movimiento m;
        m.TIP_CONT = uno(tipos);
        m.SUB_CUE1 = uno(subCue1);
        m.SUB_CUE2 = uno(subCue2);
        m.NAT_TRAN = uno(naturalezas);
        m.COD_TREL = uno(terceros);
        m.VAL_TRAN = uno(importes);
        m.COD_INTE = uno(internos);
        m.COD_CUEN = uno(cuentas);
        m.DtfNomCuen = uno(nombresCuenta);
        m.CCO_RELA = uno(centros);
        m.COD_EMPL = uno(empleados);
        m.COD_CONC = uno(conceptos);
        rows.push_back(m);
        // The bounds 0 and 2 are the indexes of `fechas` and must change with its length. The date
        // is drawn per movement, so a period text kept from the previous date would be noticed.
        pasos.push_back({fechas[std::uniform_int_distribution<int>(0, 2)(azar)], i});
        nombres.push_back("movimiento " + std::to_string(i + 1));
    }
    auto ds = movimientos(rows);
    compararRecorrido(*ds, pasos, nombres, sep);
}

INSTANTIATE_TEST_SUITE_P(Separadores, RenderizadorRegistro, ::testing::Values('.', ','),
                         [](const ::testing::TestParamInfo<char>& p) { return p.param == ',' ? "Coma" : "Punto"; });

// A data set that lacks any one of the fields the record reads fails both ways alike.
TEST(RenderizadorRegistroFaltantes, AMissingFieldFailsBothWaysAlike) {
    for (const nmplimo::DefCampo& falta : nmplimo::kCamposMovimiento) {
        // Fields without the kLeido mark are skipped, since the record does not read them and
        // leaving them out should not cause a failure.
        if (!(falta.marcas & nmplimo::kLeido)) continue;
        SCOPED_TRACE(falta.nombre);
        std::vector<nmplimo::DefCampo> otros;
        // Compares addresses, so exactly the entry under test is left out. This works because both
        // loops go over the same table by reference.
        for (const nmplimo::DefCampo& c : nmplimo::kCamposMovimiento)
            if (&c != &falta) otros.push_back(c);
        data::SClientDataSet ds;
        nmplimo::declararCamposLeidos(ds, otros);
        ds.CreateDataSet();
        ds.Append();
        ds.Post();
        compararRecorrido(ds, {{rt::EncodeDate(2020, 10, 31), 0}}, {"el único"}, QLatin1Char('.'));
        // The comparison above would also pass if both ways succeeded or gave the same wrong
        // message. This fixes the text, which must name the field left out.
        EXPECT_EQ(porLasReglas(ds, rt::EncodeDate(2020, 10, 31), 0, QLatin1Char('.')).fallo,
                  QStringLiteral("Field '%1' not found").arg(QLatin1String(falta.nombre)));
    }
}

} // namespace
