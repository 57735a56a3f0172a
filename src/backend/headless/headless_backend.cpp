#include "backend/headless/headless_backend.h"

#include "engine/canvas/canvas_draw_list.h"

void HeadlessBackend::RenderFrame() {
    if (frames_ != HeadlessFrames::Extract) return;
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return;
    // As the window does, at the screen's size; the canvas built its draw list before this call.
    engine->System<RenderWorld>().Gather(view_, width_, height_);
    CollectEffectsRenderData(effects_);
    last_.hasCamera = view_.hasCamera;
    last_.drawItems = view_.items.size();
    last_.shadows = view_.shadows.size();
    last_.particles = effects_.ParticleCount();
    last_.trails = effects_.trails.size();
    last_.canvasItems = CanvasDrawList::Current().items.size();
    ++extracted_;
    view_.items.clear();
    view_.shadows.clear();
    effects_.particleBatches.clear();
    effects_.trails.clear();
}
