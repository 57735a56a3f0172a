#include "ui/DiamondBalance.h"

#include <string>

#include "platform/tween.h"
#include "storage/PlayerPrefsWrapper.h"

void DiamondBalance::OnEnable() { Show(false); }

void DiamondBalance::OnFrame() {
    if (PlayerPrefsWrapper::Diamonds() != _shown) Show(true);
}

void DiamondBalance::Show(bool popIn) {
    _shown = PlayerPrefsWrapper::Diamonds();
    if (_text) _text->SetText(std::to_string(_shown));
    if (!popIn) return;
    ++_popIns;
    Transform& t = GetTransform();
    Tween::KillAll(t, true);
    t.SetLocalScale(Vec3(1, 1, 1));
    // Unscaled: the pause menu and the garage show it while the game stands still.
    Tween::PunchScale(t, Vec3(0.3f, 0.3f, 0.3f), 0.35f, 8, 1).SetUpdate(true);
}
