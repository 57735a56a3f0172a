// Rasterises the canvas model's resolved items and the GUI labels with the painter.
#pragma once

#include <vector>

#include "backend/sdl/painter.h"
#include "engine/canvas/canvas_draw_list.h"

void PaintCanvasItems(Painter& painter, const std::vector<CanvasDrawItem>& items);
void PaintGuiLabels(Painter& painter, const std::vector<GuiLabelItem>& labels);
