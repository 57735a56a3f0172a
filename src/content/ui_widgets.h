// The building blocks of the game's canvases, in one look: rounded panels with an outline, bold
// labels with a soft shadow, pill buttons, round icon buttons and a progress bar.
#pragma once

#include <functional>
#include <string>

#include "platform/canvas.h"

namespace ui_widgets {

// The palette every canvas draws from.
namespace palette {
inline constexpr Color Ink = Color::Hex(0x2b2d42);
inline constexpr Color Cream = Color::Hex(0xfff8ec);
inline constexpr Color Sun = Color::Hex(0xffb703);
inline constexpr Color Tangerine = Color::Hex(0xfb8500);
inline constexpr Color Leaf = Color::Hex(0x43c463);
inline constexpr Color LeafDark = Color::Hex(0x238a3d);
inline constexpr Color Berry = Color::Hex(0xef476f);
inline constexpr Color BerryDark = Color::Hex(0xb0224a);
inline constexpr Color Sky = Color::Hex(0x3a86ff);
inline constexpr Color SkyDark = Color::Hex(0x1b4fae);
inline constexpr Color White = Color::Hex(0xffffff);
}  // namespace palette

// A rectangle under `parent`, centred on its anchor, at `position` with `size` (canvas units).
RectTransform* Place(const std::string& name, Transform* parent, Vec2 position, Vec2 size, Vec2 anchor = {0.5f, 0.5f});

// A full-size child that fills its parent.
RectTransform* Fill(const std::string& name, Transform* parent);

Image* AddPanel(RectTransform& rect, Color fill, float cornerRadius, Color outline, float outlineWidth);

// A bold label with a darker copy underneath, a few units lower, so it reads on any background.
TextLabel* AddLabel(RectTransform& parent, const std::string& name, const std::string& text, float fontSize,
                    Color color, bool shadow = true);

struct ButtonStyle {
    Color face = palette::Leaf;
    Color edge = palette::LeafDark;
    Color text = palette::White;
    float fontSize = 76;
    float cornerRadius = 70;
};

// A pill button with a caption; `owner` guards the listener (skipped once it is removed).
Button* AddButton(const std::string& name, Transform* parent, Vec2 position, Vec2 size, const std::string& caption,
                  const ButtonStyle& style, const Object* owner, std::function<void()> onClick);

// A round button showing one of the canvas icons.
Button* AddIconButton(const std::string& name, Transform* parent, Vec2 position, float diameter, ImageShape icon,
                      Color face, Color edge, const Object* owner, std::function<void()> onClick,
                      Vec2 anchor = {0.5f, 0.5f});

// An on/off switch: a rounded track that turns green while on, and a knob on the side of its state.
Toggle* AddSwitch(const std::string& name, Transform* parent, Vec2 position, Vec2 anchor = {0.5f, 0.5f});

// A round switch showing one of the canvas icons: in its colour while on, grey and struck through
// while off.
Toggle* AddIconToggle(const std::string& name, Transform* parent, Vec2 position, float diameter, ImageShape icon,
                      Color face, Color edge, Vec2 anchor = {0.5f, 0.5f});

// ---- laying out for the room there is ----
// A canvas gives its menus at least Canvas::kLeastRoom and draws a unit at no fewer than
// Canvas::kLeastPointsPerUnit points, so the sizes below are a fingertip's and a readable text's
// on every screen. Every control is at least kLeastControl units each way; every text at least
// kLeastText units high.
inline constexpr float kLeastControl = 150;
inline constexpr float kLeastText = 42;

// The room (canvas units) of the canvas `element` is drawn on: its fit area.
Vec2 RoomOf(Transform& element);

// Whether a room is too short for a menu built for an upright phone and better served by its
// width: a phone turned sideways, a desktop window.
inline bool IsWide(Vec2 room, float tallHeight) { return room.y < tallHeight && room.x >= room.y * 1.3f; }

// Runs `arrange` now and again whenever the room of the canvas `holder` is drawn on changes (a
// turned phone, a resized window, a banner's strip kept): where a menu reflows for its room.
void ArrangeForRoom(RectTransform& holder, std::function<void(Vec2 room)> arrange);

// Scales `card` down so that `extent` (its size with whatever stands out of it, canvas units)
// fits `room` less a margin, but never so far that its smallest control or text drops below a
// fingertip's or a readable size; at full size where there is room.
void FitToRoom(RectTransform& card, Vec2 extent, Vec2 room);

}  // namespace ui_widgets
