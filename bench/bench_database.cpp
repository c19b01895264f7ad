#include "ledger_generator.h"

#include <benchmark/benchmark.h>

static void BM_generate_shop(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(cached_ledger(kShopLedger, 7));
    }
}
BENCHMARK(BM_generate_shop)->Iterations(1);
