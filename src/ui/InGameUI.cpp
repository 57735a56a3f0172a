/*
 * Fills the HUD from the stored progress, passes button presses on to the menus, the monitor and
 * the scene manager, and animates the bar and the pop-ups. The widgets are Refs wired from
 * outside, and a label or bar that is absent is skipped.
 */
#include "ui/InGameUI.h"

#include <string>

#include "flow/GameMonitor.h"
#include "flow/RSceneManager.h"
#include "platform/log.h"
#include "platform/random.h"
#include "storage/PlayerPrefsWrapper.h"
#include "ui/PauseMenu.h"
#include "ui/UIcontroller.h"

void InGameUI::Reload() {
    int level = PlayerPrefsWrapper::Level();
    if (_levelText) _levelText->SetText(std::to_string(level));
    if (_nextlevelText) _nextlevelText->SetText(std::to_string(level + 1));
    if (_progressbar) _progressbar->SetValue(0);
    // Taken on each reload, so a reload in the middle of a level starts the count of its earnings
    // again.
    _diamondsAtLevelStart = PlayerPrefsWrapper::Diamonds();
}

void InGameUI::Pause() {
    if (UIcontroller* ui = UIcontroller::Instance()) ui->ShowMenu<PauseMenu>();
}

void InGameUI::Restart() {
    // The monitor is reset before the load is asked for, so this has already happened if the error
    // below is logged.
    if (GameMonitor* monitor = GameMonitor::Instance()) monitor->Reload();
    if (RSceneManager* manager = RSceneManager::Instance()) {
        manager->ReloadGame();
    } else {
        Log::Error("Restart: there is no scene manager to reload the level");
    }
}

namespace {
// The pop-up's own rectangle: its root when it has one, else the first rectangle below it.
RectTransform* PopupRect(SceneObject& popup) {
    if (RectTransform* own = RectTransform::Of(popup)) return own;
    for (Transform* child : popup.GetTransform().Children()) {
        if (RectTransform* rect = RectTransform::Of(child->Owner())) return rect;
    }
    return nullptr;
}
}  // namespace

void InGameUI::CallPerfect() {
    // The Ref reads as none once the delayed removal has taken the last pop-up away, which lets
    // the next call through. Calls made before that are dropped, not queued.
    if (_currentPerfect) return;
    if (_perfects.empty() || !_perfectRect) {
        Log::Error("InGameUI: perfect pop-ups need at least one template and an anchor");
        return;
    }
    // The upper bound is left out, so three templates give index 0, 1 or 2; the check above rules
    // out an empty range.
    const Template& chosen = _perfects[static_cast<size_t>(Random::Range(0, static_cast<int>(_perfects.size())))];
    SceneObject* popup = Instantiate(chosen, _perfectRect->Position(), Quat(1, 0, 0, 0));
    if (!popup) return;
    popup->GetTransform().SetParent(_perfectRect.Get(), true);
    // Keeping the world pose while parenting can leave another local scale, so it is set to 1
    // before the punch starts from it.
    popup->GetTransform().SetLocalScale(Vec3(1, 1, 1));
    if (RectTransform* rect = PopupRect(*popup)) {
        Tween::ShakeAnchoredPosition(*rect, _perfectsDuration, 30, 10, 90, false, true);
    }
    Tween::PunchScale(popup->GetTransform(), Vec3(0.5f, 0.5f, 0.5f), _perfectsDuration, 10, 1);
    _currentPerfect = popup;
    // The same duration as the shake and the punch, so the pop-up goes as they end.
    Destroy(popup, _perfectsDuration);
}

Tween InGameUI::SetProgressBarValue(float value, std::function<void()> action) {
    Slider* bar = _progressbar.Get();
    // Without a bar the tween returned is empty and `action` is not called.
    if (!bar) return {};
    // The glide can outlive the slider: through the Ref a removed bar reads as 0 and writes to it
    // are skipped.
    Ref<Slider> target(bar);
    return Tween::Float([target] { return target ? target->Value() : 0.0f; },
                        [target](float v) {
                            if (target) target->SetValue(v);
                        },
                        value, 1.0f, bar)
        .OnComplete([action] {
            if (action) action();
        });
}
