// The car and what stands on the road, measured as the level lab and the autopilot's players
// reckon with them: sizes across and along the road, the car's pace, how far a swing reaches.
#pragma once

// The car as obstacles meet it: its collider, and the reach of its centre across the road.
constexpr float kLevelCarHalfWidth = 0.65f;
constexpr float kLevelCarHalfLength = 1.15f;
// How the car moves, as the level check, the level maker and the autopilot's players reckon with
// it: its pace along the road (units per second), and the rate per second at which it closes on
// the x it is steered to.
constexpr float kLevelCarSpeed = 10.0f;
constexpr float kLevelCarSteerRate = 4.0f;
// What stands on the road: a cylinder's radius, and how far a swinging obstacle swings either
// side of the middle.
constexpr float kLevelCylinderRadius = 0.34f;
constexpr float kLevelSwingReach = 2.0f;
