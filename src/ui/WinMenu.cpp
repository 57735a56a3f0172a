/*
 * Shows what a win earned and pays out the tripling. The earnings are stored nowhere: they are
 * worked out afresh as the stored diamonds less the HUD's count at the level's start, so a payout
 * raises them too, and only _tripled holds it to one per opening.
 */
#include "ui/WinMenu.h"

#include <algorithm>
#include <string>

#include "platform/tween.h"
#include "shop/InterstitialBreaks.h"
#include "storage/LossStreak.h"
#include "storage/PlayerPrefsWrapper.h"
#include "ui/InGameUI.h"
#include "ui/UIcontroller.h"

void WinMenu::Open() {
    _isOpened = true;
    ShowBackGround(true);
    ShowIngameUI(false);
    // The monitor has already advanced the stored level: the label shows the level just won.
    if (_levelText) _levelText->SetText(std::to_string(PlayerPrefsWrapper::Level() - 1));
    _tripled = false;
    LossStreak::RecordWin();
    ShowEarned();
    SlideOpen(false);
}

void WinMenu::Close() {
    _isOpened = false;
    SlideToRest(false);
    ShowIngameUI(true);
    ShowBackGround(false);
}

void WinMenu::ShowEarned() {
    if (_diamondsText) _diamondsText->SetText("+" + std::to_string(EarnedThisLevel()));
}

bool WinMenu::CanTriple() const { return _isOpened && !_tripled && EarnedThisLevel() > 0; }

void WinMenu::TripleDiamonds() {
    if (!CanTriple()) return;
    _tripled = true;
    // With 50 at the start and 10 earned, 60 becomes 60 + 2 * 10 = 80, and the label then reads
    // +30.
    PlayerPrefsWrapper::SetDiamonds(PlayerPrefsWrapper::Diamonds() + 2 * EarnedThisLevel());
    ShowEarned();
    if (TextLabel* label = _diamondsText.Get()) {
        Tween::PunchScale(label->GetTransform(), Vec3(0.4f, 0.4f, 0.4f), 0.35f, 8, 1);
    }
}

void WinMenu::NextLevel() {
    // The level just won is the one below the stored level, which the win has advanced.
    InterstitialBreaks::BeforeNextLevel(PlayerPrefsWrapper::Level() - 1, this, [] { LoadStoredLevel("Next level"); });
}

int32_t WinMenu::EarnedThisLevel() {
    UIcontroller* ui = UIcontroller::Instance();
    ::InGameUI* hud = ui ? ui->InGameUI() : nullptr;
    if (!hud) return 0;
    // When the stored count is below the one at the level's start, the earnings read as 0.
    return std::max<int32_t>(0, PlayerPrefsWrapper::Diamonds() - hud->DiamondsAtLevelStart());
}
