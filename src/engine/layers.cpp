/*
 * Maps layer numbers to names and back through one process-wide table, which starts with five
 * names and is changed through Define.
 */
#include "platform/layers.h"

#include <array>

namespace {
std::array<std::string, Layers::kCount>& Table() {
    static std::array<std::string, Layers::kCount> table = [] {
        std::array<std::string, Layers::kCount> t;
        t[0] = "Default";
        t[1] = "TransparentFX";
        t[2] = "Ignore Raycast";
        t[4] = "Water";
        t[5] = "UI";
        return t;
    }();
    return table;
}
}  // namespace

int Layers::NameToLayer(const std::string& name) {
    auto& t = Table();
    for (int i = 0; i < kCount; ++i) {
        // Unnamed slots hold empty strings, so without this check an empty name would match the
        // first of them.
        if (!name.empty() && t[i] == name) return i;
    }
    return -1;
}

std::string Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= kCount) return {};
    return Table()[layer];
}

void Layers::Define(int layer, const std::string& name) {
    if (layer < 0 || layer >= kCount) return;
    Table()[layer] = name;
}
