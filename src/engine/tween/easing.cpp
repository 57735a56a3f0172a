// The Penner curves come from tweeny; this file maps our Ease names onto them.
#include <cstdint>
#include <tweeny.h>

#include "engine/tween/tween_engine.h"

namespace {
using ez = tweeny::easing;

// Adapts one tweeny curve to the plain function pointer type by fixing its range to 0..1, so the
// result is a progress factor that callers scale themselves.
template <class Curve>
float Run(float p) {
    return Curve::template run<float>(p, 0.0f, 1.0f);
}

// Indexed by the numeric value of Ease, so the entries must keep the order of that enum. The
// assert below catches a wrong count but not two swapped entries.
const EaseFunction kCurves[] = {
    &Run<ez::linearEasing>,
    &Run<ez::quadraticInEasing>, &Run<ez::quadraticOutEasing>, &Run<ez::quadraticInOutEasing>,
    &Run<ez::cubicInEasing>, &Run<ez::cubicOutEasing>, &Run<ez::cubicInOutEasing>,
    &Run<ez::quarticInEasing>, &Run<ez::quarticOutEasing>, &Run<ez::quarticInOutEasing>,
    &Run<ez::quinticInEasing>, &Run<ez::quinticOutEasing>, &Run<ez::quinticInOutEasing>,
    &Run<ez::sinusoidalInEasing>, &Run<ez::sinusoidalOutEasing>, &Run<ez::sinusoidalInOutEasing>,
    &Run<ez::exponentialInEasing>, &Run<ez::exponentialOutEasing>, &Run<ez::exponentialInOutEasing>,
    &Run<ez::circularInEasing>, &Run<ez::circularOutEasing>, &Run<ez::circularInOutEasing>,
    &Run<ez::backInEasing>, &Run<ez::backOutEasing>, &Run<ez::backInOutEasing>,
    &Run<ez::elasticInEasing>, &Run<ez::elasticOutEasing>, &Run<ez::elasticInOutEasing>,
    &Run<ez::bounceInEasing>, &Run<ez::bounceOutEasing>, &Run<ez::bounceInOutEasing>,
};
static_assert(sizeof(kCurves) / sizeof(kCurves[0]) == static_cast<size_t>(Ease::Count));

// Runs parallel to kCurves: a curve added or moved there needs the same change here.
const char* const kEaseNames[] = {
    "Linear",
    "InQuad", "OutQuad", "InOutQuad",
    "InCubic", "OutCubic", "InOutCubic",
    "InQuart", "OutQuart", "InOutQuart",
    "InQuint", "OutQuint", "InOutQuint",
    "InSine", "OutSine", "InOutSine",
    "InExpo", "OutExpo", "InOutExpo",
    "InCirc", "OutCirc", "InOutCirc",
    "InBack", "OutBack", "InOutBack",
    "InElastic", "OutElastic", "InOutElastic",
    "InBounce", "OutBounce", "InOutBounce",
};
static_assert(sizeof(kEaseNames) / sizeof(kEaseNames[0]) == static_cast<size_t>(Ease::Count));
}  // namespace

// An Ease value outside the table, such as a cast integer, falls back to OutQuad, so the result
// can be called without a null check.
EaseFunction EaseFunctionOf(Ease ease) {
    size_t i = static_cast<size_t>(ease);
    return i < static_cast<size_t>(Ease::Count) ? kCurves[i] : kCurves[static_cast<size_t>(Ease::OutQuad)];
}

const char* EaseName(Ease ease) {
    size_t i = static_cast<size_t>(ease);
    return i < static_cast<size_t>(Ease::Count) ? kEaseNames[i] : "Unknown";
}

// Every value other than Yoyo is reported as Restart.
const char* LoopTypeName(LoopType type) { return type == LoopType::Yoyo ? "Yoyo" : "Restart"; }

float Evaluate(Ease ease, float position) {
    // Written as a negated comparison so that NaN also lands here and gives 0. The curve itself
    // runs only for positions strictly between 0 and 1.
    if (!(position > 0.0f)) return 0.0f;
    if (position >= 1.0f) return 1.0f;
    return EaseFunctionOf(ease)(position);
}
