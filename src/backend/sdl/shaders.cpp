#include "backend/sdl/shaders.h"

const char* const kVertexPreamble = "#version 300 es\n";
const char* const kFragmentPreamble = "#version 300 es\nprecision mediump float;\n";

std::string VertexStage(const char* body, const std::string& defines) { return kVertexPreamble + defines + body; }
std::string FragmentStage(const char* body, const std::string& defines) { return kFragmentPreamble + defines + body; }

// ---- the 3D scene ----

// Light and fog are worked out per vertex: a software rasteriser pays for every instruction of
// every pixel, low-poly faces are flat anyway, and fog is linear in view depth (long triangles
// are split on upload so the clamp at the fog's ends stays where it belongs). A flat-shaded
// material takes each triangle's colour from one corner (the "flat" qualifier), so round
// meshes show facets.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aTint;
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform highp vec3 uCameraPos;
uniform highp vec3 uCameraForward;
uniform int uUnlit;
uniform vec2 uFogLine;  // fog amount = view depth * x + y; both 0 without fog
uniform vec3 uFogColor;
FACET out vec4 vColor;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPos, 1.0);
    vec4 color = aColor * aTint;
    if (uUnlit == 0) {
        vec3 c0 = model[0].xyz, c1 = model[1].xyz, c2 = model[2].xyz;
        // The cofactor matrix keeps normals right under non-uniform scale without an inverse.
        mat3 cof = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1));
        float det = dot(c0, cross(c1, c2));
        vec3 n = normalize((det < 0.0 ? -1.0 : 1.0) * (cof * aNormal));
        float sun = max(dot(n, -uLightDir), 0.0);
        float sky = 0.5 + 0.5 * n.y;
        color.rgb *= uAmbient * mix(0.7, 1.15, sky) + uLightColor * sun * 0.85;
    }
    float fog = clamp(dot(world.xyz - uCameraPos, uCameraForward) * uFogLine.x + uFogLine.y, 0.0, 1.0);
    vColor = vec4(mix(color.rgb, uFogColor, fog), color.a);
    gl_Position = uViewProj * world;
}
)";

const char* const kMeshFragment = R"(
FACET in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// The part of the screen above the horizon (a polygon of up to five corners in clip space); the
// gradient follows the height of each pixel's view ray, so the horizon stays where the world's
// horizon is whatever the camera's pitch. Below it the sky is the horizon's colour alone, which
// the clear gives.
const char* const kSkyVertex = R"(
uniform vec3 uRayX;   // camera right scaled by the half-width of the view at distance 1
uniform vec3 uRayY;   // camera up scaled likewise
uniform vec3 uRayZ;   // camera forward
uniform vec2 uCorners[5];
out vec3 vRay;
void main() {
    vec2 p = uCorners[gl_VertexID];
    vRay = uRayZ + uRayX * p.x + uRayY * p.y;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(
in highp vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
    float up = normalize(vRay).y;
    vec3 color = mix(uHorizon, uTop, sqrt(clamp(up * 1.6, 0.0, 1.0)));
    fragColor = vec4(color, 1.0);
}
)";

const char* const kShadowVertex = R"(
layout(location = 0) in vec4 aPlace;   // position, radius
layout(location = 1) in vec4 aShape;   // forward x, forward z, stretch, strength
uniform mat4 uViewProj;
out vec2 vCorner;
out float vStrength;
out highp vec3 vWorld;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1) * 2.0 - 1.0, float((gl_VertexID >> 1) & 1) * 2.0 - 1.0);
    vec3 forward = vec3(aShape.x, 0.0, aShape.y);
    vec3 right = vec3(aShape.y, 0.0, -aShape.x);
    vec3 world = aPlace.xyz + right * corner.x * aPlace.w + forward * corner.y * aPlace.w * aShape.z;
    vCorner = corner;
    vStrength = aShape.w;
    vWorld = world;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

const char* const kShadowFragment = R"(
in vec2 vCorner;
in float vStrength;
in highp vec3 vWorld;
uniform highp vec3 uCameraPos;
uniform vec3 uFog;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    float a = vStrength * (1.0 - smoothstep(0.55, 1.0, r));
    if (uFog.z > 0.5) {
        float f = clamp((length(vWorld - uCameraPos) - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
        a *= 1.0 - f;
    }
    fragColor = vec4(0.05, 0.07, 0.15, a);
}
)";

// Sprites and ribbons share one vertex format: position, colour and a corner for the shape's
// soft falloff (ribbons pass a zero corner and stay solid).
const char* const kSpriteVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec3 aCorner;
uniform mat4 uViewProj;
out vec4 vColor;
out vec3 vCorner;
void main() {
    vColor = aColor;
    vCorner = aCorner;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// One program a shape, chosen by a define (a software rasteriser would pay for every shape's
// test on every pixel of one program with branches): RIBBON solid, SQUARE, CIRCLE, DIAMOND,
// STAR or RING, each fading out over its edge.
const char* const kSpriteFragment = R"(
in vec4 vColor;
in vec3 vCorner;  // corner x, y in -1..1
out vec4 fragColor;
void main() {
    vec2 p = vCorner.xy;
#if defined(RIBBON)
    float a = 1.0;
#elif defined(SQUARE)
    float a = 1.0 - smoothstep(0.85, 1.0, max(abs(p.x), abs(p.y)));
#elif defined(CIRCLE)
    float a = 1.0 - smoothstep(0.8, 1.0, length(p));
#elif defined(DIAMOND)
    float a = 1.0 - smoothstep(0.85, 1.0, abs(p.x) + abs(p.y));
#elif defined(STAR)
    float t = atan(p.y, p.x);
    float edge = mix(0.42, 1.0, pow(abs(cos(2.5 * t)), 3.0));
    float a = 1.0 - smoothstep(edge - 0.12, edge, length(p));
#else
    float a = 1.0 - smoothstep(0.12, 0.25, abs(length(p) - 0.72));
#endif
    if (vColor.a * a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// ---- the canvas ----

// Everything but the position inside the shape is the same at every corner of a shape, so it
// goes to the pixels unblended ("flat"): a software rasteriser pays per pixel for every value it
// has to blend. Clip rectangles have cut the corners already.
const char* const kCanvasVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec2 aMode;
layout(location = 5) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vLocal;  // the offset from the shape's centre, or the atlas position of a glyph's pixel
flat out vec4 vShape;
flat out vec2 vMode;
flat out vec4 vColor;
void main() {
#ifdef GLYPH
    vLocal = aUv;
#else
    vLocal = aLocal;
#endif
    vShape = aShape;
    vMode = aMode;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// One program a kind of piece, chosen by a define, for a software rasteriser runs every branch
// of a pixel program for every pixel. FLAT: the colour as is (triangles and the insides of
// shapes). EDGE: mode 0, a rounded box by its signed distance, or mode 3, the ellipse filling
// the box by an approximate distance that is exact enough for a one-pixel edge; a ring when
// vShape.w > 0, blurred by vMode.y. GLYPH: a glyph from the atlas. The distances are worked out
// in full precision: at half precision a panel half a screen wide at 1080 x 1920 would have its
// edge pixels placed to half a pixel.
const char* const kCanvasFragment = R"(
precision highp float;
in highp vec2 vLocal;
flat in highp vec4 vShape;
flat in vec2 vMode;
flat in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
float roundBox(vec2 p, vec2 halfSize, float r) {
    vec2 q = abs(p) - halfSize + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
#ifdef FLAT
    fragColor = vColor;
#else
#ifdef GLYPH
    // Glyphs were rasterised for exactly this size and sit on whole pixels: each pixel reads
    // its own texel, unfiltered, which a software rasteriser does many times faster.
    float alpha = texelFetch(uAtlas, ivec2(vLocal * vec2(textureSize(uAtlas, 0))), 0).r;
#else
    float d = vMode.x > 2.5 ? (length(vLocal / vShape.xy) - 1.0) * min(vShape.x, vShape.y)
                            : roundBox(vLocal, vShape.xy, vShape.z);
    if (vShape.w > 0.0) d = abs(d + vShape.w * 0.5) - vShape.w * 0.5;
    float soft = max(vMode.y, 0.0);
    float alpha = soft > 0.0 ? 1.0 - smoothstep(-soft, soft, d) : clamp(0.5 - d, 0.0, 1.0);
#endif
    float a = vColor.a * alpha;
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, a);
#endif
}
)";

// ---- smoothing the finished frame ----

// A full-screen triangle; every pixel reads the scene at its own position.
const char* const kAntialiasVertex = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Each pixel with its four nearest neighbours, read unfiltered: a software rasteriser filters a
// texture read, or picks the larger of two numbers, at many times the cost of fetching a pixel.
// Inside a flat face all five are alike and nothing changes; across an edge the pixel takes a
// share of the other side, so each stair step's corner becomes an in-between shade. Reads past
// the picture's border take the border pixel.
const char* const kAntialiasFragment = R"(
uniform sampler2D uScene;
uniform ivec2 uLast;  // the last pixel's position
out vec4 fragColor;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 after = min(p + 1, uLast), before = max(p - 1, ivec2(0));
    vec3 c = texelFetch(uScene, p, 0).rgb;
    vec3 around = texelFetch(uScene, ivec2(p.x, after.y), 0).rgb + texelFetch(uScene, ivec2(p.x, before.y), 0).rgb +
                  texelFetch(uScene, ivec2(after.x, p.y), 0).rgb + texelFetch(uScene, ivec2(before.x, p.y), 0).rgb;
    fragColor = vec4(c * 0.6 + around * 0.1, 1.0);
}
)";

