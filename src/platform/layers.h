// The layer-name table: layers by number and by name.
#pragma once

#include <string>

class Layers {
public:
    static constexpr int kCount = 32;
    static int NameToLayer(const std::string& name);  // -1 when unknown
    static std::string LayerToName(int layer);        // empty when unnamed
    static void Define(int layer, const std::string& name);
};
