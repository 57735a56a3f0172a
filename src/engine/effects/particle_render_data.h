// What the renderer draws of the particle effects and trails this frame: flat lists in world
// space, gathered on request from every live effect and trail of the current engine.
//
//   EffectsRenderData data;
//   CollectEffectsRenderData(data);   // in Presenter::RenderFrame, after the frame's simulation
//   for (const ParticleRenderBatch& b : data.particleBatches) for (const ParticleRenderItem& p : b.particles) …
//   for (const TrailRenderStrip& t : data.trails) …
//
// Only effects and trails on objects active in the hierarchy of a loaded scene are listed; an
// effect whose renderer is switched off is left out. Pointers are valid until the end of the frame.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/effects.h"
#include "platform/math.h"
#include "platform/trails.h"

// One particle: draw a sprite of the batch's shape, centred on `position`, facing the camera.
struct ParticleRenderItem {
    Vec3 position;   // world
    float size;      // full width and height in world units (object scale included)
    float rotation;  // degrees, around the camera's view axis
    Color color;     // final colour: start colour x material colour, alpha already faded over life
};

// All live particles of one effect, with how they are to be drawn.
struct ParticleRenderBatch {
    const ParticleEffect* effect = nullptr;  // identity only
    ParticleShape shape = ParticleShape::Circle;
    ParticleBlend blend = ParticleBlend::Alpha;  // Additive: add colour x alpha, never darken
    bool overCanvas = false;  // drawn after the canvas items, over every menu and the HUD
    std::vector<ParticleRenderItem> particles;   // oldest first
};

struct TrailRenderPoint {
    Vec3 position;  // world
    float width;    // full width of the ribbon here, world units
    Color color;    // alpha already faded by age
};

// One ribbon through its points, oldest first; the last point is where the object is now.
// With a non-zero `normal` the ribbon lies flat in the plane across it (marks on the road:
// spread each point by width/2 along cross(direction, normal)); with a zero normal it faces
// the camera. Strips with fewer than two points are not listed.
struct TrailRenderStrip {
    const Trail* trail = nullptr;  // identity only
    Vec3 normal{0, 1, 0};
    std::vector<TrailRenderPoint> points;
};

struct EffectsRenderData {
    std::vector<ParticleRenderBatch> particleBatches;
    std::vector<TrailRenderStrip> trails;

    void Clear() {
        particleBatches.clear();
        trails.clear();
    }
    size_t ParticleCount() const {
        size_t n = 0;
        for (const auto& b : particleBatches) n += b.particles.size();
        return n;
    }
};

// Fills `out` (cleared first) with the current engine's live particles and trails.
void CollectEffectsRenderData(EffectsRenderData& out);
