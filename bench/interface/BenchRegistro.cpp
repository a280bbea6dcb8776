// The export builds one interface record per movement and renders it as a flat line and as
// JSON pairs; both go into the output held in memory. The export's way (ConstructorRegistro
// and the appending renderings) beside the rules as written (RegistroDelMovimiento,
// LineaPlana, TextoParesJson), whose texts are the same: what the fast way is worth.
#include "interface/Movimientos.h"
#include "interface/RegistroInterfaz.h"
#include "interface/RenderizadorRegistro.h"

#include "data/SClientDataSet.h"
#include "runtime/DateTime.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Movements that mix the rules' values as a payroll run does.
std::unique_ptr<data::SClientDataSet> movimientos(int n) {
    auto ds = qvtest::movimientosVacios();
    const char* const tipos[] = {"N", "A", "S", "P", "O"};
    const char* const sub2[] = {"S", "K", "C", "P"};
    const char* const centros[] = {"D-01", "C-200", "I-3000", "Z-100", "101", "D-PROYECTO ESPECIAL 2020"};
    const int conceptos[] = {1100, 1105, 1107, 1109, 1250, 5180, 1102, 2000};
    const char* const nombres[] = {"SUELDOS", "HORAS EXTRAS", "BONIFICACIÓN \"MERA LIBERALIDAD\"", "APORTES SENA",
                                   "OTROS \\ DOTACIÓN"};
    for (int i = 0; i < n; ++i) {
        ds->Append();
        ds->FieldByName(QStringLiteral("TIP_CONT"))->AsString(QString::fromLatin1(tipos[i % 5]));
        ds->FieldByName(QStringLiteral("SUB_CUE1"))->AsString(QStringLiteral("5105%1").arg(i % 97, 2, 10, QLatin1Char('0')));
        ds->FieldByName(QStringLiteral("SUB_CUE2"))->AsString(QString::fromLatin1(sub2[i % 4]));
        ds->FieldByName(QStringLiteral("NAT_TRAN"))->AsString(i % 2 ? QStringLiteral("C") : QStringLiteral("D"));
        ds->FieldByName(QStringLiteral("COD_TREL"))->AsString(i % 3 ? QStringLiteral("900123456") : QStringLiteral("0"));
        ds->FieldByName(QStringLiteral("VAL_TRAN"))->AsFloat(1234.5 * (i % 113) + 0.25);
        ds->FieldByName(QStringLiteral("COD_INTE"))->AsString(QStringLiteral("E%1").arg(i % 500));
        ds->FieldByName(QStringLiteral("COD_CUEN"))->AsString(QStringLiteral("5105%1").arg(i % 97, 2, 10, QLatin1Char('0')));
        ds->FieldByName(QStringLiteral("DtfNomCuen"))->AsString(QString::fromUtf8(nombres[i % 5]));
        ds->FieldByName(QStringLiteral("CCO_RELA"))->AsString(QString::fromLatin1(centros[i % 6]));
        ds->FieldByName(QStringLiteral("COD_EMPL"))->AsFloat(1020304050.0 + i);
        ds->FieldByName(QStringLiteral("COD_CONC"))->AsInteger(conceptos[i % 8]);
        ds->Post();
    }
    ds->First();
    return ds;
}

const rt::TDateTime kFecha = rt::EncodeDate(2020, 10, 31);

// One movement: its period text, its record, its flat line and its JSON pairs, each into a
// buffer of its own that is reused from movement to movement.
void BM_RegistroYRenderizaciones(benchmark::State& state) {
    auto ds = movimientos(1000);
    nmplimo::ConstructorRegistro builder(*ds);
    nmplimo::TRegistroInterfaz r;
    QString plano;
    QString json;
    int32_t posicion = 0;
    for (auto _ : state) {
        builder.construir(kFecha, builder.periodo(kFecha), posicion++, QLatin1Char(','), r);
        plano.resize(0);
        json.resize(0);
        nmplimo::agregarLineaPlana(r, nmplimo::kColumnasRegistro, plano);
        nmplimo::agregarParesJson(r, nmplimo::kColumnasRegistro, json);
        benchmark::DoNotOptimize(plano.data());
        benchmark::DoNotOptimize(json.data());
        ds->Next();
        if (ds->Eof()) ds->First();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegistroYRenderizaciones);

// The same with both renderings of 1000 movements collected in memory, as a whole run's
// output is before it is written.
void BM_RegistroYRenderizacionesAcumuladas(benchmark::State& state) {
    auto ds = movimientos(1000);
    nmplimo::ConstructorRegistro builder(*ds);
    nmplimo::TRegistroInterfaz r;
    QString plano;
    QString json;
    int32_t posicion = 0;
    for (auto _ : state) {
        builder.construir(kFecha, builder.periodo(kFecha), posicion++, QLatin1Char(','), r);
        nmplimo::agregarLineaPlana(r, nmplimo::kColumnasRegistro, plano);
        nmplimo::agregarParesJson(r, nmplimo::kColumnasRegistro, json);
        ds->Next();
        if (ds->Eof()) {
            ds->First();
            plano.resize(0);
            json.resize(0);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegistroYRenderizacionesAcumuladas);

void BM_SoloRegistro(benchmark::State& state) {
    auto ds = movimientos(1000);
    nmplimo::ConstructorRegistro builder(*ds);
    nmplimo::TRegistroInterfaz r;
    for (auto _ : state) {
        builder.construir(kFecha, builder.periodo(kFecha), 0, QLatin1Char(','), r);
        benchmark::DoNotOptimize(r);
        ds->Next();
        if (ds->Eof()) ds->First();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SoloRegistro);

// The rules as written: a new record and new texts per movement.
void BM_ReglasYRenderizacionesPlanas(benchmark::State& state) {
    auto ds = movimientos(1000);
    int32_t posicion = 0;
    for (auto _ : state) {
        const nmplimo::TRegistroInterfaz r = nmplimo::RegistroDelMovimiento(*ds, kFecha, posicion++, QLatin1Char(','));
        const QString plano = nmplimo::LineaPlana(r);
        const QString json = nmplimo::TextoParesJson(r);
        benchmark::DoNotOptimize(plano.data());
        benchmark::DoNotOptimize(json.data());
        ds->Next();
        if (ds->Eof()) ds->First();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReglasYRenderizacionesPlanas);

void BM_SoloReglas(benchmark::State& state) {
    auto ds = movimientos(1000);
    for (auto _ : state) {
        nmplimo::TRegistroInterfaz r = nmplimo::RegistroDelMovimiento(*ds, kFecha, 0, QLatin1Char(','));
        benchmark::DoNotOptimize(r);
        ds->Next();
        if (ds->Eof()) ds->First();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SoloReglas);

// The renderings alone, of one record: appended into reused buffers, and as new texts.
void BM_SoloRenderizaciones(benchmark::State& state) {
    auto ds = movimientos(1000);
    const nmplimo::TRegistroInterfaz r = nmplimo::RegistroDelMovimiento(*ds, kFecha, 0, QLatin1Char(','));
    QString plano;
    QString json;
    for (auto _ : state) {
        plano.resize(0);
        json.resize(0);
        nmplimo::agregarLineaPlana(r, nmplimo::kColumnasRegistro, plano);
        nmplimo::agregarParesJson(r, nmplimo::kColumnasRegistro, json);
        benchmark::DoNotOptimize(plano.data());
        benchmark::DoNotOptimize(json.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SoloRenderizaciones);

void BM_SoloRenderizacionesPlanas(benchmark::State& state) {
    auto ds = movimientos(1000);
    const nmplimo::TRegistroInterfaz r = nmplimo::RegistroDelMovimiento(*ds, kFecha, 0, QLatin1Char(','));
    for (auto _ : state) {
        const QString plano = nmplimo::LineaPlana(r);
        const QString json = nmplimo::TextoParesJson(r);
        benchmark::DoNotOptimize(plano.data());
        benchmark::DoNotOptimize(json.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SoloRenderizacionesPlanas);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
