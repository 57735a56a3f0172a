// Stepping float tweens: 10,000 getter/setter tweens through our tween engine for 600 frames,
// against the same eases stepped with tweeny directly. Ours does more per step (owner check,
// delay, loops, callbacks); the goal is to cost no more than tweeny per tween step.
#include <cstdint>
#include <tweeny.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "engine/engine.h"
#include "engine/tween/tween_engine.h"
#include "platform/tween.h"

namespace {

constexpr int kTweens = 10000;
constexpr int kFrames = 600;
constexpr float kDuration = 12.0f;  // longer than the 600 frames, so every tween steps every frame
constexpr Ease kEases[] = {Ease::Linear, Ease::OutQuad, Ease::InOutCubic, Ease::OutSine, Ease::OutBack,
                           Ease::OutBounce, Ease::InOutExpo, Ease::OutElastic};
constexpr int kEaseCount = sizeof(kEases) / sizeof(kEases[0]);

struct EngineTweens {
    Engine engine;
    std::vector<float> values = std::vector<float>(kTweens, 0.0f);
    EngineTweens() {
        Behaviour* owner = SceneObject::Create("Owner")->AddComponent<Behaviour>();
        for (int i = 0; i < kTweens; ++i) {
            float* field = &values[static_cast<size_t>(i)];
            Tween::Float([field] { return *field; }, [field](float v) { *field = v; }, 1.0f, kDuration, owner)
                .SetEase(kEases[i % kEaseCount]);
        }
        engine.RunFrame(0.0);
    }
    void Frames() {
        auto& tweens = engine.System<TweenEngine>();
        for (int f = 0; f < kFrames; ++f) tweens.LateFrame(1.0f / 60.0f, 1.0f / 60.0f);
    }
};

using TweenyTween = tweeny::tween<float>;

TweenyTween MakeTweeny(int i) {
    auto t = tweeny::from(0.0f).to(1.0f).during(static_cast<uint32_t>(kDuration * 1000.0f));
    switch (kEases[i % kEaseCount]) {
        case Ease::Linear: t.via(tweeny::easing::linear); break;
        case Ease::OutQuad: t.via(tweeny::easing::quadraticOut); break;
        case Ease::InOutCubic: t.via(tweeny::easing::cubicInOut); break;
        case Ease::OutSine: t.via(tweeny::easing::sinusoidalOut); break;
        case Ease::OutBack: t.via(tweeny::easing::backOut); break;
        case Ease::OutBounce: t.via(tweeny::easing::bounceOut); break;
        case Ease::InOutExpo: t.via(tweeny::easing::exponentialInOut); break;
        default: t.via(tweeny::easing::elasticOut); break;
    }
    return t;
}

struct TweenyTweens {
    std::vector<TweenyTween> tweens;
    std::vector<float> values = std::vector<float>(kTweens, 0.0f);
    TweenyTweens() {
        tweens.reserve(kTweens);
        for (int i = 0; i < kTweens; ++i) tweens.push_back(MakeTweeny(i));
    }
    void Frames() {
        // tweeny counts whole milliseconds; 16 and 17 alternate to keep 1/60 s on average.
        for (int f = 0; f < kFrames; ++f) {
            const int32_t dt = (f % 3 == 0) ? 16 : 17;
            for (size_t i = 0; i < tweens.size(); ++i) values[i] = tweens[i].step(dt);
        }
    }
};

// 600 frames of fresh tweens; making and dropping them is left out of the timing.
template <class World>
void BM_FloatTweens(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        state.ResumeTiming();
        world->Frames();
        benchmark::DoNotOptimize(world->values.data());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTweens * kFrames);
}
BENCHMARK(BM_FloatTweens<EngineTweens>)->Name("BM_EngineFloatTweens")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatTweens<TweenyTweens>)->Name("BM_TweenyFloatTweens")->Unit(benchmark::kMillisecond);

// Nanoseconds per tween step of one round on fresh tweens.
template <class World>
double NanosPerStep() {
    auto world = std::make_unique<World>();
    auto start = std::chrono::steady_clock::now();
    world->Frames();
    auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(world->values.data());
    return std::chrono::duration<double, std::nano>(end - start).count() / (static_cast<double>(kTweens) * kFrames);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Rounds alternate between the two, so a busy machine weighs on both alike.
    std::vector<double> oursSamples, referenceSamples;
    for (int round = 0; round < 9; ++round) {
        oursSamples.push_back(NanosPerStep<EngineTweens>());
        referenceSamples.push_back(NanosPerStep<TweenyTweens>());
    }
    const double ours = Median(oursSamples);
    const double reference = Median(referenceSamples);
    std::printf("tween step: engine %.2f ns, tweeny %.2f ns (10,000 float tweens x 600 frames)\n", ours, reference);
    std::printf("RATIO tween_step %.3f goal <= 1.0\n", ours / reference);
    return 0;
}
