// The export writes one number text and one date text per field of every movement.
#include "runtime/DateTime.h"
#include "runtime/NumberFormat.h"

#include <benchmark/benchmark.h>

namespace {

// Eight values, because the index below is masked with 7: after element 7 comes element 0 again.
// Change both together.
const double kAmounts[] = {1234567.891, 0.1 + 0.2, 45000, -87.5, 123456.78, 1.0 / 3, 1e-7, 250000.125};

void BM_FloatToStr(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        QString s = rt::FloatToStrSep(kAmounts[i++ & 7], QLatin1Char(','));
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FloatToStr);

// One fixed amount with decimals, to set beside the mixed values above.
void BM_FloatToStrFractional(benchmark::State& state) {
    for (auto _ : state) {
        QString s = rt::FloatToStrSep(123456.78, QLatin1Char(','));
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FloatToStrFractional);

// Mask and date are built outside the loop, so only the formatting to 31.10.2020 is timed.
void BM_FormatDateDDMMYYYY(benchmark::State& state) {
    const QString mask = QStringLiteral("DD.MM.YYYY");
    const rt::TDateTime dt = rt::EncodeDate(2020, 10, 31);
    for (auto _ : state) {
        QString s = rt::FormatDateTime(mask, dt);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FormatDateDDMMYYYY);

} // namespace

BENCHMARK_MAIN();
