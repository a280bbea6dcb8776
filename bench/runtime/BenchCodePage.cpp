// Every byte the export writes goes through the code page: one flat line per movement.
#include "runtime/CodePage.h"

#include <benchmark/benchmark.h>

namespace {

const QString kLine = QStringLiteral(
    "31.10.2020\tSN\t\t31.10.2020\tCOP\t\t\tNOMINA OCTUBRE 2020\tNOMINA OCTUBRE 2020\t68\tO\tS\tS\t510530\t\t\t48214\t\t"
    "E08\t\t\t\t\t\t510530 - CESANTÍAS\t\tZ2\t\t101\t\t\t\t1030111222\t500123\t");

void BM_EncodeFlatLine(benchmark::State& state) {
    const rt::CodePage& cp = rt::CodePage::get(int(state.range(0)));
    QByteArray out;
    out.reserve(1 << 20);
    for (auto _ : state) {
        out.resize(0);
        benchmark::DoNotOptimize(cp.encodeAppend(kLine, out));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLine.size());
}
BENCHMARK(BM_EncodeFlatLine)->Arg(1252)->Arg(65001);

} // namespace
