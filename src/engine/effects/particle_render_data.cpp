/*
 * Takes a snapshot of the shown effects and trails for drawing, as world-space lists. For each
 * effect it resolves position, size and colour per particle and multiplies in the material colour;
 * for each trail it builds a strip from the stored points plus the object's present place. With no
 * engine or no effects system the result is simply empty.
 */
#include "engine/effects/particle_render_data.h"

#include "engine/effects/effects_system.h"
#include "engine/engine.h"

namespace {
Color Tint(Color c, Color m) { return Color(c.r * m.r, c.g * m.g, c.b * m.b, c.a * m.a); }
}  // namespace

void CollectEffectsRenderData(EffectsRenderData& out) {
    out.Clear();
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return;
    const EffectsSystem* system = engine->FindSystem<EffectsSystem>();
    if (!system) return;

    system->ForEachShownEffect([&](const ParticleEffect& effect) {
        if (effect.ParticleCount() == 0) return;
        const ParticleRenderer* renderer = effect.GetComponent<ParticleRenderer>();
        if (renderer && !renderer->enabled) return;
        ParticleRenderBatch batch;
        batch.effect = &effect;
        Color material = Color::White();
        // Without a renderer component the batch keeps its default look and a white material,
        // which leaves colours unchanged.
        if (renderer) {
            batch.shape = renderer->shape;
            batch.blend = renderer->blend;
            batch.overCanvas = renderer->overCanvas;
            material = renderer->GetMaterialColor();
        }
        batch.particles.reserve(effect.Particles().size());
        for (const Particle& p : effect.Particles()) {
            Color c = Tint(effect.CurrentColor(p), material);
            float size = effect.CurrentSize(p);
            // Invisible particles are dropped here, so an effect with nothing but faded ones
            // yields no batch.
            if (c.a <= 0.0f || size <= 0.0f) continue;
            batch.particles.push_back({effect.WorldPosition(p), size, p.rotation, c});
        }
        if (!batch.particles.empty()) out.particleBatches.push_back(std::move(batch));
    });

    system->ForEachShownTrail([&](const Trail& trail) {
        TrailRenderStrip strip;
        strip.trail = &trail;
        strip.normal = trail.alignment == TrailAlignment::Flat ? trail.flatNormal : Vec3(0);
        for (const Trail::Point& p : trail.Points()) {
            strip.points.push_back({p.position, trail.WidthAt(p.age), trail.ColorAt(p.age)});
        }
        if (trail.emitting) {
            Vec3 here = trail.GetTransform().Position();
            // Simulate stores a point only after a minimum distance, so the strip is extended to
            // the object itself. The small threshold avoids a zero-length last segment, which has
            // no direction.
            if (strip.points.empty() || math::Distance(strip.points.back().position, here) > 1e-4f) {
                strip.points.push_back({here, trail.WidthAt(0), trail.ColorAt(0)});
            }
        }
        if (strip.points.size() >= 2) out.trails.push_back(std::move(strip));
    });
}
