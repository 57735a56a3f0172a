// Swings its obstacle across the road about x = 0, 2 units either way, on game time.
#pragma once

#include "platform/scene_object.h"

class ObstacleSideMover : public Behaviour {
public:
    // Set by the level's scene builder.
    bool _move = true;
    bool _moveLEFT = true;

    float SideSpeed() const { return _sideSpeed; }
    float Dir() const { return _dir; }
    // Where the swing puts the obstacle across the road at game time `gameTime`: what it sets each
    // frame, and what a player who knows the swing foresees.
    float XAt(float gameTime) const;

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    float _sideSpeed = 0;
    float _dir = 0;
};
