// Trails: a ribbon left behind a moving object that fades as its points age (the wheel marks).
// The engine records points after the routines of each frame; the backend draws the ribbon.
#pragma once

#include <vector>

#include "platform/math.h"
#include "platform/scene_object.h"

enum class TrailAlignment {
    Flat,        // lies in the plane across `flatNormal`: marks on the road
    FaceCamera,  // turns its face to the camera: streaks in the air
};

class Trail : public Component {
public:
    struct Point {
        Vec3 position;  // world
        float age = 0;  // seconds since it was laid
    };

    float time = 1.0f;               // seconds a point stays before it has faded out
    float minVertexDistance = 0.1f;  // how far the object moves before a new point is laid
    float startWidth = 0.15f;        // at the object
    float endWidth = 0.15f;          // at the oldest point
    Color color = Color(0.15f, 0.15f, 0.17f, 0.6f);
    float endAlpha = 0.0f;           // multiplies the colour's alpha at the oldest end
    TrailAlignment alignment = TrailAlignment::Flat;
    Vec3 flatNormal{0, 1, 0};
    bool emitting = true;            // false: lays no new points, the old ones still fade
    bool useUnscaledTime = false;
    int maxPoints = 256;

    const std::vector<Point>& Points() const { return points_; }
    void Clear() { points_.clear(); }
    // Width and colour of a point of this age, as drawn.
    float WidthAt(float age) const;
    Color ColorAt(float age) const;

    // Ages the points and lays a new one where the object now is; the engine calls it once a frame.
    void Simulate(float dt);

protected:
    void EngineCreated() override;

private:
    std::vector<Point> points_;  // oldest first
};
