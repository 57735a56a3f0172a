// The start menu's word to the player beside the game: a line about the saved data (a mishap told
// on this menu once, a device that keeps no progress) and the offer of a newer build, with a button
// that restarts into it. Both follow the facts as they change while the menu is up (the page learns
// of a new build a while after the start); in a level nothing is offered. The line's card is as
// tall as its text, which wraps at whatever width the room gives the card.
#pragma once

#include "platform/canvas.h"
#include "platform/notices.h"
#include "platform/scene_object.h"

class StartMenuNotices : public Behaviour {
public:
    // `text` fills `card` but for `padding` (canvas units) each way up and down together.
    void SetNotice(RectTransform* card, TextLabel* text, float padding) {
        _noticeCard = card;
        _noticeText = text;
        _padding = padding;
    }
    // The offer's card, its words and its button: side by side where the card is wide enough,
    // the words over the button where it is not (a turned phone gives the card a narrow column).
    void SetNewBuildOffer(RectTransform* card, RectTransform* words, RectTransform* button) {
        _newBuildCard = card;
        _newBuildWords = words;
        _newBuildButton = button;
    }
    static constexpr float kOfferButtonWidth = 330;

protected:
    void OnFrame() override;

private:
    Ref<RectTransform> _noticeCard;
    Ref<TextLabel> _noticeText;
    float _padding = 0;
    float _measuredAt = -1;  // the text's width in pixels when its card was last sized
    // `room`: the card's width and the height of the title it stands over, in canvas units.
    void LayOutOffer(RectTransform& card, Vec2 room);

    Ref<RectTransform> _newBuildCard;
    Ref<RectTransform> _newBuildWords;
    Ref<RectTransform> _newBuildButton;
    Vec2 _offerLaidOutFor{-1, -1};  // the room the offer was last laid out for
    // The mishaps this menu has taken to tell: shown for as long as it is up, never again.
    DataMishaps _told;
};
