/*
 * Asks for the keeping state every frame and rewrites the label only when the line differs.
 */
#include "ui/ProgressKeepingLabel.h"

#include <string>

#include "platform/notices.h"
#include "ui/NoticeTexts.h"

void ProgressKeepingLabel::OnFrame() {
    TextLabel* text = _text.Get();
    if (!text) return;
    const std::string line = notice_texts::KeepingLine(Notices::Keeping());
    if (text->Text() != line) text->SetText(line);
}
