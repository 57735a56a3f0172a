// The current level object and a completion flag, held class-wide.
#pragma once

#include "platform/scene_object.h"

// Holds static state that outlives scene loads. The two values are independent: setting or
// clearing the level object leaves the completion flag as it was.
class Level {
public:
    Level() = delete;

    static SceneObject* CurrentLevel() { return _currentLevel.Get(); }
    static void SetCurrentLevel(SceneObject* level) { _currentLevel.Reset(level); }
    static bool IsLevelCompleted() { return _isLevelCompleted; }
    static void SetIsLevelCompleted(bool value) { _isLevelCompleted = value; }

private:
    static inline Ref<SceneObject> _currentLevel;
    static inline bool _isLevelCompleted = false;
};
