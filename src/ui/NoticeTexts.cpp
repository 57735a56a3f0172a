/*
 * Chooses the player-facing sentences about unreadable saves and about whether progress is kept.
 */
#include "ui/NoticeTexts.h"

std::string notice_texts::StartMenuLine(const DataMishaps& mishaps, ProgressKeeping keeping) {
    const bool notKept = keeping == ProgressKeeping::NotKept;
    // Both at once in one sentence: the line must fit the narrow column of a small turned phone.
    if (mishaps.Any() && notKept) return "Some saved progress could not be read, and progress cannot be saved here.";
    // The combined case has already returned, so at most one of these two conditions holds and
    // their order does not matter.
    if (mishaps.Any()) return "Some saved progress could not be read and was put aside.";
    if (notKept) return "Progress cannot be saved here: it lasts until the game closes.";
    return "";
}

std::string notice_texts::KeepingLine(ProgressKeeping keeping) {
    // There is no default, so a compiler can warn when a new enumerator has no line; the return
    // after the switch covers values outside the cases.
    switch (keeping) {
        case ProgressKeeping::OnDisk: return "";
        case ProgressKeeping::ForGood: return "Progress kept on this device: yes";
        case ProgressKeeping::MayBeCleared: return "Progress kept on this device: the browser may clear it";
        case ProgressKeeping::NotKept: return "Progress kept on this device: no, the browser keeps none";
    }
    return "";
}
