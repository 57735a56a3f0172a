#include "ui/StartMenuNotices.h"

#include <string>

#include "ui/NoticeTexts.h"

void StartMenuNotices::OnFrame() {
    const DataMishaps taken = Notices::TakeMishaps();
    _told.settingsUnreadable = _told.settingsUnreadable || taken.settingsUnreadable;
    _told.filesPutAside = _told.filesPutAside || taken.filesPutAside;
    const std::string line = notice_texts::StartMenuLine(_told, Notices::Keeping());
    TextLabel* text = _noticeText.Get();
    RectTransform* card = _noticeCard.Get();
    if (text && card) {
        const bool changed = text->Text() != line;
        if (changed) text->SetText(line);
        if (card->Owner().ActiveSelf() == line.empty()) card->Owner().SetActive(!line.empty());
        const float width = text->GetRectTransform()->ScreenRect().width;
        if (!line.empty() && (changed || width != _measuredAt)) {
            _measuredAt = width;
            card->SetSizeDelta({card->SizeDelta().x, text->PreferredHeight() + _padding});
        }
    }
    const bool offer = Notices::NewBuildReady();
    if (SceneObject* card = _newBuildCard.Get(); card && card->ActiveSelf() != offer) card->SetActive(offer);
}
