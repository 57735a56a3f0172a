/*
 * Asks for the notices every frame and touches the scene only where the answer differs from what
 * is shown. Mishaps gather in _told and are worded with the keeping state into one line. The
 * new-build offer goes its own way and is laid out again when its room changes.
 */
#include "ui/StartMenuNotices.h"

#include <algorithm>
#include <string>

#include "ui/NoticeTexts.h"

void StartMenuNotices::OnFrame() {
    const DataMishaps taken = Notices::TakeMishaps();
    // Or-ed in, so a mishap taken in an earlier frame stays in the line when a later take brings
    // none.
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
        // The height depends on how the text wraps, so a new width needs a new measure even for
        // the same words.
        if (!line.empty() && (changed || width != _measuredAt)) {
            _measuredAt = width;
            card->SetSizeDelta({card->SizeDelta().x, text->PreferredHeight() + _padding});
        }
    }
    const bool offer = Notices::NewBuildReady();
    if (RectTransform* offerCard = _newBuildCard.Get()) {
        if (offerCard->Owner().ActiveSelf() != offer) offerCard->Owner().SetActive(offer);
        RectTransform* host = offerCard->ParentRect();
        const Vec2 room{offerCard->Size().x, host ? host->Size().y : 0};
        if (offer && (room.x != _offerLaidOutFor.x || room.y != _offerLaidOutFor.y)) LayOutOffer(*offerCard, room);
    }
}

void StartMenuNotices::LayOutOffer(RectTransform& card, Vec2 room) {
    RectTransform* words = _newBuildWords.Get();
    RectTransform* button = _newBuildButton.Get();
    RectTransform* holder = button ? button->ParentRect() : nullptr;
    if (!words || !holder) return;
    constexpr float kMargin = 25;
    constexpr float kWordsHeight = 140;  // two lines of the words
    const float width = room.x;
    // Recorded only once the parts are there; until then the next frame tries again.
    _offerLaidOutFor = room;
    const float buttonHeight = button->Size().y;
    // At least as tall as the title it stands over, so none of the title peeks out above it.
    const float least = room.y;
    // The button's 330 and three margins of 25 take 405, so side by side needs a card at least 785
    // wide.
    if (width - (kOfferButtonWidth + 3 * kMargin) >= 380) {  // room for the words beside the button
        card.SetSizeDelta({card.SizeDelta().x, std::max(least, buttonHeight + 2 * kMargin)});
        words->SetAnchoredPosition({-(kOfferButtonWidth + kMargin) * 0.5f, 0});
        words->SetSizeDelta({-(kOfferButtonWidth + 3 * kMargin), -kMargin});
        holder->SetAnchors({1, 0.5f}, {1, 0.5f});
        button->SetAnchoredPosition({-(kOfferButtonWidth * 0.5f + kMargin), 0});
        return;
    }
    // Stacked, with a button 100 high: 140 + 100 + 75 = 315, unless the title is taller.
    card.SetSizeDelta({card.SizeDelta().x, std::max(least, kWordsHeight + buttonHeight + 3 * kMargin)});
    words->SetAnchoredPosition({0, (buttonHeight + kMargin) * 0.5f});
    words->SetSizeDelta({-2 * kMargin, -(buttonHeight + 3 * kMargin)});
    holder->SetAnchors({0.5f, 0}, {0.5f, 0});
    button->SetAnchoredPosition({0, buttonHeight * 0.5f + kMargin});
}
