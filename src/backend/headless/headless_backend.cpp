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
    // The 3D view stays until the next frame's replaces it in place (tests read it back).
    effects_.particleBatches.clear();
    effects_.trails.clear();
}
