// The frame loop's own costs: dispatching each-frame hooks to 10,000 behaviours against a plain
// loop of virtual calls over the same objects, and resuming 10,000 routines that wait a frame.
// Dispatch and the plain loop are timed in pairs, alternately first, and the ratio is the median
// of the pairs' ratios: a moment of noise or a drift in the machine's pace weighs on both sides
// of a pair alike, and no single pair moves the median.
#include <time.h>

#include <algorithm>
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
    }
};

// A plain loop of virtual calls. The compiler must not turn the calls into direct ones, since
// the engine's dispatch cannot know the types it calls either.
__attribute__((noinline, optimize("no-devirtualize", "no-devirtualize-speculatively"))) void PlainLoop(
    const std::vector<Ticker*>& tickers) {
    for (Ticker* t : tickers) t->Tick();
}

// The thread's own processor time: a moment the thread is not running counts for neither side.
double ThreadNanos() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

template <class F> double NanosPerItem(F&& run, int repeats) {
    double start = ThreadNanos();
    for (int i = 0; i < repeats; ++i) run();
    return (ThreadNanos() - start) / (static_cast<double>(repeats) * kCount);
}

double Quantile(std::vector<double> samples, double q) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<size_t>(q * static_cast<double>(samples.size() - 1))];
}

}  // namespace

int main() {
    constexpr int kPairs = 301;
    constexpr int kRepeats = 20;  // about half a millisecond a side
    std::vector<double> dispatch, plain, ratios;
    {
        World w(false);
        auto engineSide = [&] { return NanosPerItem([&] { w.engine.DispatchFrameHooks(); }, kRepeats); };
        auto plainSide = [&] { return NanosPerItem([&] { PlainLoop(w.tickers); }, kRepeats); };
        for (int i = 0; i < 20; ++i) engineSide(), plainSide();  // warm caches and clocks
        for (int i = 0; i < kPairs; ++i) {
            double a, b;
            if (i % 2 == 0) {
                a = engineSide();
                b = plainSide();
            } else {
                b = plainSide();
                a = engineSide();
            }
            dispatch.push_back(a);
            plain.push_back(b);
            ratios.push_back(a / b);
        }
    }
    std::vector<double> resume;
    {
        World w(true);
        long long frame = 10;
        for (int i = 0; i < 101; ++i) {
            resume.push_back(NanosPerItem([&] { w.engine.Scheduler().ResumeFrame(++frame, 0.0, 0.0); }, 10));
        }
    }
    std::printf("hook dispatch %.2f ns per behaviour, plain virtual loop %.2f ns (medians of %d pairs)\n",
                Median(dispatch), Median(plain), kPairs);
    std::printf("dispatch over plain loop, pair by pair: quartiles %.3f %.3f %.3f\n", Quantile(ratios, 0.25),
                Quantile(ratios, 0.5), Quantile(ratios, 0.75));
    std::printf("routine resume %.2f ns per routine\n", Median(resume));
    std::printf("RATIO hook_dispatch %.3f goal <= 1.25\n", Median(ratios));
    std::printf("RATIO routine_resume_ns %.2f goal <= 100\n", Median(resume));
    return 0;
}
