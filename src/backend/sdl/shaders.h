// The GLSL ES 300 sources of every program the window draws with. Each is a body only: the
// program builder puts the one shared preamble (the language version, and for the pixel stage
// its default precision) and any defines in front of it.
#pragma once

#include <string>

// The first lines of every vertex and every pixel stage.
extern const char* const kVertexPreamble;
extern const char* const kFragmentPreamble;
// A stage's whole text: the preamble, `defines` (whole lines), the body.
std::string VertexStage(const char* body, const std::string& defines = "");
std::string FragmentStage(const char* body, const std::string& defines = "");

// The 3D scene: meshes (FACET defined as "flat" or as nothing), the sky, blob shadows, and sprites
// with ribbons (RIBBON or a sprite shape defined: SQUARE, CIRCLE, DIAMOND, STAR, RING).
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kSpriteVertex;
extern const char* const kSpriteFragment;
// The canvas: shapes, glyphs and images in screen pixels (FLAT, EDGE or GLYPH defined).
extern const char* const kCanvasVertex;
extern const char* const kCanvasFragment;
// The edge smoothing of the finished frame.
extern const char* const kAntialiasVertex;
extern const char* const kAntialiasFragment;
