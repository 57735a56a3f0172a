// The debug overlay: the smoothed frame time and rate in the top left corner (on the wall clock
// in a window), then the named values any code posts for a while through AddOrReplaceValue.
#pragma once

#include <map>
#include <string>
#include <type_traits>

#include "platform/scene_object.h"
#include "platform/text.h"

class ShowFPS : public Behaviour {
public:
    struct CustomValue {
        std::string value;
        float duration = 0;
        float timestamp = 0;
    };

    // Callable with or without an overlay in the scene; a posted name replaces its old value.
    static void AddOrReplaceValue(const std::string& name, const std::string& value, float duration);
    static void AddOrReplaceValue(const std::string& name, const char* value, float duration) {
        AddOrReplaceValue(name, std::string(value), duration);
    }
    template <class T> static void AddOrReplaceValue(const std::string& name, const T& value, float duration);

    // The overlay's text as the next GUI pass draws it.
    std::string OverlayText() const;
    float DeltaTime() const { return deltaTime; }
    static const std::map<std::string, CustomValue>& CustomValues() { return customValues; }
    static void ClearValues() { customValues.clear(); }

protected:
    void OnFrame() override;
    void OnGui() override;

private:
    static std::string CustomValuesText();

    float deltaTime = 0;
    static inline std::map<std::string, CustomValue> customValues;
};

template <class T> void ShowFPS::AddOrReplaceValue(const std::string& name, const T& value, float duration) {
    if constexpr (std::is_same_v<T, float>) {
        AddOrReplaceValue(name, FloatToText(value), duration);
    } else {
        AddOrReplaceValue(name, std::to_string(value), duration);
    }
}
