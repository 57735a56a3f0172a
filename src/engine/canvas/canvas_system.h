// The canvas subsystem: fits canvases to the screen, routes pointer presses and the menu keys to
// elements after input (AfterInput) and builds the frame's draw list before rendering (BeforeRender).
//
// Menu keys: Tab (Shift+Tab back) and the arrows move a focus between the buttons and switches a
// tap could reach now, in reading order; Enter and Space press the focused one. The first of
// these keys only shows where the focus is (a ring around it), so nothing is pressed unseen; a
// pointer press hides the ring again. With no such control on screen the keys are the game's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/canvas/canvas_draw_list.h"
#include "engine/engine_system.h"
#include "platform/canvas.h"

class CanvasSystem : public EngineSystem {
public:
    static CanvasSystem& Get();

    void AfterInput() override;
    void BeforeRender() override;

    void Register(Canvas& canvas);
    void Register(Selectable& selectable);
    // Every interactive element made so far, in the order made; removed ones read as none.
    const std::vector<Ref<Selectable>>& Selectables() const { return selectables_; }

    // Root canvases (not inside another canvas) that are active, in draw order.
    const std::vector<Canvas*>& RootCanvases();
    // Fits every root canvas and lays out the rectangles that asked for it: those on canvases
    // fitted to the whole screen first, then the safe area from what they reserve, then those on
    // canvases fitted to the safe area.
    void Layout();
    // A rectangle asked to be laid out at the next pass.
    void QueueLayout(RectTransform& rect) { pendingLayout_.emplace_back(&rect); }
    // Every rectangle below asks again (a canvas that starts drawing them).
    static void MarkTreeDirty(Transform& top);
    // An element drawn over an edge of the screen (a banner): while it is active, the safe area
    // keeps clear of the strip between that edge and the element's far side.
    void ReserveScreenEdge(RectTransform& element);
    // Pixels, origin bottom left; the whole screen when nothing reserves an edge.
    Rect SafeArea() const;
    // The element a press at this screen point (pixels, origin bottom left) would reach: the
    // topmost catching graphic's selectable, or none when nothing interactive is there.
    Selectable* SelectableAt(Vec2 point);
    Graphic* GraphicAt(Vec2 point);
    // The control the menu keys act on, while its ring shows; none otherwise.
    Selectable* KeyFocus() const { return ringShown_ ? focus_.Get() : nullptr; }

    const CanvasDrawList& DrawList() const { return list_; }
    // Builds the draw list now (BeforeRender does it every frame).
    void BuildDrawList();
    void QueueLabel(const Rect& rect, const std::string& text, const struct GuiStyle& style);

private:
    // A pressed button and everything on it shrink a little about the button's centre.
    struct Press {
        float scale = 1;
        Vec2 center{0, 0};  // draw-list pixels
    };
    struct Visible {
        Graphic* graphic;
        std::optional<DrawRect> clip;
        Press press;
    };
    // Every drawn graphic in draw order, with its clip rectangle.
    void CollectVisible(std::vector<Visible>& out);
    void CollectFrom(Transform& t, std::optional<DrawRect> clip, Press press, std::vector<Visible>& out);
    void RefreshSelectableState();
    void Emit(const Visible& v, int sortOrder);
    void RoutePointer();
    void RouteKeys();
    // The buttons and switches a key may stop at, in reading order (top to bottom, then left to right).
    const std::vector<Selectable*>& KeyReachable();
    void EmitFocusRing();
    bool HitBy(const Visible& v, Vec2 point) const;

    // Lines of each label as last laid out at the origin, reused while nothing that shapes them
    // changed: long scrolled texts are measured once, not every frame.
    struct CachedText {
        std::string text;
        bool rich = true, bold = false, wrap = true, shrink = false;
        float fontSize = 0, pixelsPerUnit = 0, width = 0, height = 0, lineSpacing = 0;
        TextAlignment alignment = TextAlignment::UpperLeft;
        Color color, tint;
        unsigned measure = 0;
        long long used = 0;
        std::vector<DrawTextLine> lines;
    };
    const std::vector<DrawTextLine>& LinesOf(const TextLabel& label, const struct TextLayoutSettings& settings);
    std::unordered_map<unsigned long long, CachedText> textCache_;

    void LayOutPending(Canvas::FitArea area);
    void MeasureReservedEdges();
    // The topmost canvas above a rectangle, when that canvas draws (it is enabled).
    static const Canvas* DrawingCanvasOf(const RectTransform& rect);

    std::vector<Ref<Canvas>> canvases_;
    std::vector<Ref<RectTransform>> reservations_;
    // Pixels the reservations take from the bottom and the top of the screen.
    float reservedBottom_ = 0, reservedTop_ = 0;
    std::vector<Canvas*> roots_;
    // Rectangles waiting to be laid out. Those in an inactive or undrawn part are let go and
    // come back when they become active or their canvas starts drawing: nothing hidden is laid out.
    std::vector<Ref<RectTransform>> pendingLayout_;
    std::vector<Ref<RectTransform>> layingOut_;
    std::vector<Ref<Selectable>> selectables_;
    CanvasDrawList list_;

    // Per frame: tints of target graphics and checkmarks of toggles that are off.
    std::vector<std::pair<const Graphic*, Color>> tints_;
    std::vector<const Graphic*> hidden_;

    // The press under way.
    Ref<Selectable> pressed_;
    Ref<ScrollArea> scrollCandidate_;
    bool scrolling_ = false;
    Vec2 pressPosition_{0, 0};
    Vec2 lastPosition_{0, 0};

    // The menu keys' focus.
    Ref<Selectable> focus_;
    bool ringShown_ = false;
    std::vector<Selectable*> keyReachable_;
};

// Screen pixels (origin bottom left) to draw-list pixels (origin top left), and back.
DrawRect ToDrawRect(const Rect& screenRect, int screenHeight);
