// The run summary and the manifest's digest take from every movement of a run: one amount
// read into an exact sum (in all and for its account), and the bytes of its line through
// SHA-256. Compared with the
// whole run's time per movement (bench/export/run-summary.sh) they say what the summary
// costs without the noise of a shared machine.
#include "runtime/FileDigest.h"
#include "runtime/RunSummary.h"

#include <QByteArray>
#include <QStringList>
#include <QString>
#include <benchmark/benchmark.h>

namespace {

void BM_SummaryPerMovement(benchmark::State& state) {
    const QString amounts[] = {QStringLiteral("1234567,89"), QStringLiteral("150000"), QStringLiteral("87,5"),
                               QStringLiteral("1,23456789012346E15"), QStringLiteral("0,01"), QStringLiteral("948863,09")};
    // A payroll's chart of accounts: a few dozen, held by the records as texts of their own.
    QStringList accounts;
    for (int a = 0; a < 40; ++a) accounts << QString::number(510500 + a * 7);
    rt::RunSummary s;
    size_t i = 0;
    for (auto _ : state) {
        s.written(amounts[i % 6], QLatin1Char(','), (i & 1) != 0, accounts[qsizetype(i % 40)]);
        ++i;
        // A file completes now and then, as a ledger file of 992 lines does.
        if (i % 992 == 0) s.confirm();
    }
    s.confirm();
    benchmark::DoNotOptimize(s);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SummaryPerMovement);

// 64 KiB blocks, as the output file hands them over.
void BM_DigestThroughput(benchmark::State& state) {
    QByteArray block(1 << 16, 'x');
    for (qsizetype k = 179; k < block.size(); k += 180) block[k] = '\n';
    rt::FileDigest d;
    for (auto _ : state) d.add(block);
    benchmark::DoNotOptimize(d.finish());
    state.SetBytesProcessed(int64_t(state.iterations()) * block.size());
}
BENCHMARK(BM_DigestThroughput);

} // namespace
