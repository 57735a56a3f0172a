// The one game-state object of the running game: whether the level has ended, was won, or is
// paused. It ends levels, pauses through the time scale and clears its state for a new level.
// Lives in the main scene, so one monitor serves every level played until "Main" loads again.
#pragma once

#include "platform/scene_object.h"

class UIcontroller;
class UIeffects;

class GameMonitor : public Behaviour {
public:
    // None when unset or removed.
    static GameMonitor* Instance() { return _instance.Get(); }

    bool IsGameEnded() const { return _isGameEnded; }
    void SetIsGameEnded(bool value) { _isGameEnded = value; }
    bool IsGameWinned() const { return _isGameWinned; }
    bool IsOnPause() const { return _isOnPause; }
    void SetIsOnPause(bool value) { _isOnPause = value; }

    // Runs in full on every call, also after a win: the stored level rises each time.
    void Win();
    // The stored level and its ceiling one up together, as a win leaves them.
    static void AdvanceStoredLevel();
    // Only from a level that has not ended.
    void Fail();
    void Pause();
    void UnPause();
    // Back to playing; the UI reload closes the pause menu, which sets the time scale to 1.
    void Reload();

    // Scene wiring.
    void SetUi(UIcontroller* ui);
    void SetUiEffects(UIeffects* effects);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

private:
    UIcontroller* Ui() const;
    static inline Ref<GameMonitor> _instance;
    Ref<UIcontroller> _ui;
    Ref<UIeffects> _uiEffects;
    bool _isGameEnded = false;
    bool _isGameWinned = false;
    bool _isOnPause = false;
};
