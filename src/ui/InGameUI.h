// The heads-up display while a level is played: the current and next level numbers, the progress
// bar towards the finish (written by the car each frame), the pause and restart buttons and the
// short perfect pop-ups.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/canvas.h"
#include "platform/scene_object.h"
#include "platform/templates.h"
#include "platform/tween.h"

class InGameUI : public Behaviour {
public:
    Slider* Progressbar() const { return _progressbar.Get(); }
    void SetProgressbar(Slider* slider) { _progressbar = slider; }

    // Labels from the stored level and the bar back to 0.
    void Reload();
    // Pause button.
    void Pause();
    // Restart button.
    void Restart();
    // At most one pop-up at a time.
    void CallPerfect();
    // Glides the bar to `value` over a second, then calls `action`.
    Tween SetProgressBarValue(float value, std::function<void()> action);

    SceneObject* CurrentPerfect() const { return _currentPerfect.Get(); }
    // The stored diamonds at the last reload: what the win menu counts this level's earnings from.
    int32_t DiamondsAtLevelStart() const { return _diamondsAtLevelStart; }

    // Scene wiring.
    void SetLevelText(TextLabel* label) { _levelText = label; }
    void SetNextlevelText(TextLabel* label) { _nextlevelText = label; }
    void SetPerfectRect(RectTransform* rect) { _perfectRect = rect; }
    void SetPerfects(std::vector<Template> perfects) { _perfects = std::move(perfects); }
    float _perfectsDuration = 1.35f;

protected:
    void OnStart() override { Reload(); }

private:
    Ref<TextLabel> _levelText;
    Ref<TextLabel> _nextlevelText;
    Ref<Slider> _progressbar;
    Ref<RectTransform> _perfectRect;
    std::vector<Template> _perfects;
    Ref<SceneObject> _currentPerfect;
    int32_t _diamondsAtLevelStart = 0;
};
