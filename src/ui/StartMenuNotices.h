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
    void SetNewBuildOffer(SceneObject* card) { _newBuildCard = card; }

protected:
    void OnFrame() override;

private:
    Ref<RectTransform> _noticeCard;
    Ref<TextLabel> _noticeText;
    float _padding = 0;
    float _measuredAt = -1;  // the text's width in pixels when its card was last sized
    Ref<SceneObject> _newBuildCard;
    // The mishaps this menu has taken to tell: shown for as long as it is up, never again.
    DataMishaps _told;
};
