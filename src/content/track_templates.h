// The track, made in code: road parts, every kind of obstacle, diamonds, the finish with its
// platform, pedestal and diamond canvas, fog blocks, the tutorial hand and the track effects.
#pragma once

namespace track_templates {
constexpr const char* kRoadPart = "Track/RoadPart";
constexpr const char* kPorebrik = "Track/Porebrik";
constexpr const char* kDevider = "Track/Devider";
constexpr const char* kTrafaret = "Track/Trafaret";
constexpr const char* kCylinder = "Track/Cylinder";
constexpr const char* kDiamond = "Track/Diamond";
constexpr const char* kFinish = "Track/Finish";
constexpr const char* kFogBlock = "Track/FogBlock";
constexpr const char* kTutorialHand = "Track/TutorialHand";
constexpr const char* kDiamondVfx = "Effects/DiamondCollect";
// Widths across the road the obstacle meshes are built at; a level scales them to its own.
constexpr float kPorebrikWidth = 1.6f;
constexpr float kDeviderWidth = 1.6f;
constexpr float kTrafaretWidth = 1.6f;
// How far across the road the widest part of the bollard's and the kerb's looks reach (the
// barrier's and the sign's reach their widths): every theme's look of a kind reaches exactly as
// far, so the obstacle is as wide to the eye in every theme.
constexpr float kCylinderLookRadius = 0.38f;
constexpr float kPorebrikLookWidth = kPorebrikWidth + 0.04f;
}  // namespace track_templates

void RegisterTrackTemplates();
