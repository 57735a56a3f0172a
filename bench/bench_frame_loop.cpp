// The frame loop's own costs: dispatching each-frame hooks to 10,000 behaviours against a plain
// loop of virtual calls over the same objects, and resuming 10,000 routines that wait a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "engine/engine.h"
#include "platform/routine.h"

namespace {

constexpr int kCount = 10000;

class Ticker : public Behaviour {
public:
    long long ticks = 0;
    // The same work reached through a plain virtual call, for the reference loop.
    virtual void Tick() { ++ticks; }
    Routine Waiting() {
        while (true) {
            ++ticks;
            co_await WaitFrame();
        }
    }

protected:
    void OnFrame() override { ++ticks; }
};

struct World {
    Engine engine;
    std::vector<Ticker*> tickers;
    explicit World(bool withRoutines) {
        for (int i = 0; i < kCount; ++i) {
            auto* t = SceneObject::Create("T")->AddComponent<Ticker>();
            tickers.push_back(t);
            if (withRoutines) t->StartRoutine(t->Waiting());
        }
        engine.RunFrame(0.0);  // OnStart for all
        if (withRoutines) t0 = 1;
    }
    int t0 = 0;
};

// A plain loop of virtual calls. The compiler must not turn the calls into direct ones, since
// the engine's dispatch cannot know the types it calls either.
__attribute__((noinline, optimize("no-devirtualize", "no-devirtualize-speculatively"))) void PlainLoop(
    const std::vector<Ticker*>& tickers) {
    for (Ticker* t : tickers) t->Tick();
}

void BM_HookDispatch(benchmark::State& state) {
    World w(false);
    for (auto _ : state) w.engine.DispatchFrameHooks();
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_HookDispatch);

void BM_PlainVirtualLoop(benchmark::State& state) {
    World w(false);
    for (auto _ : state) {
        PlainLoop(w.tickers);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PlainVirtualLoop);

void BM_RoutineResume(benchmark::State& state) {
    World w(true);
    long long frame = 10;
    for (auto _ : state) w.engine.Scheduler().ResumeFrame(++frame, 0.0, 0.0);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_RoutineResume);

template <class F> double MedianNanosPerItem(F&& run, int rounds, int repeats) {
    std::vector<double> samples;
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeats; ++i) run();
        auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::nano>(end - start).count() / (repeats * kCount));
    }
    return Median(samples);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double dispatch, plain, resume;
    {
        World w(false);
        dispatch = MedianNanosPerItem([&] { w.engine.DispatchFrameHooks(); }, 31, 50);
        plain = MedianNanosPerItem(
            [&] {
                PlainLoop(w.tickers);
                benchmark::ClobberMemory();
            },
            31, 50);
    }
    {
        World w(true);
        long long frame = 10;
        resume = MedianNanosPerItem([&] { w.engine.Scheduler().ResumeFrame(++frame, 0.0, 0.0); }, 31, 20);
    }
    std::printf("hook dispatch %.2f ns per behaviour, plain virtual loop %.2f ns, routine resume %.2f ns\n",
                dispatch, plain, resume);
    std::printf("RATIO hook_dispatch %.3f goal <= 1.5\n", dispatch / plain);
    std::printf("RATIO routine_resume_ns %.2f goal <= 100\n", resume);
    return 0;
}
