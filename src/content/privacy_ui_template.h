// The privacy screens' template ("Prefabs/Quenfall Privacy UI"): a backdrop, the first-run
// consent form, the data-settings panel with its two switches and the panel shown when some
// tracking is refused; and the start menu's button that opens the data settings.
#pragma once

class Transform;
class Button;

void RegisterPrivacyUiTemplate();

// A "PRIVACY" button in the top-left corner of a start-menu canvas; it opens the data-settings
// panel through the privacy manager.
Button* AddPrivacySettingsButton(Transform* canvas);
