// One blend frame of a typical skin button and of a whole window.
#include <QImage>
#include <benchmark/benchmark.h>

#include "dialogs/Effect.h"

static void BM_AlphaBlend(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    QImage from(w, h, QImage::Format_RGB888), to(w, h, QImage::Format_RGB888), out;
    from.fill(Qt::red);
    to.fill(Qt::blue);
    int level = 0;
    for (auto _ : state) {
        // The level goes 0, 4, ... 252 and then 256 & 255 = 0, so the frames sweep 64 blend
        // levels. The same out image is passed to every frame.
        eb::AlphaBlend(from, to, out, level);
        level = (level + 4) & 255;
        benchmark::DoNotOptimize(out.constBits());
    }
    // Three bytes a pixel: an 800 x 600 frame counts as 1,440,000 bytes.
    state.SetBytesProcessed(state.iterations() * w * h * 3);
}
BENCHMARK(BM_AlphaBlend)->Args({120, 32})->Args({800, 600});

BENCHMARK_MAIN();
