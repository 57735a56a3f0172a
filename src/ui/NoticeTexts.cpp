#include "ui/NoticeTexts.h"

std::string notice_texts::StartMenuLine(const DataMishaps& mishaps, ProgressKeeping keeping) {
    std::string line;
    if (mishaps.Any()) line = "Some saved progress could not be read and was put aside.";
    if (keeping == ProgressKeeping::NotKept) {
        if (!line.empty()) line += ' ';
        line += "Progress cannot be saved here: it lasts until the game closes.";
    }
    return line;
}

std::string notice_texts::KeepingLine(ProgressKeeping keeping) {
    switch (keeping) {
        case ProgressKeeping::OnDisk: return "";
        case ProgressKeeping::ForGood: return "Progress kept on this device: yes";
        case ProgressKeeping::MayBeCleared: return "Progress kept on this device: the browser may clear it";
        case ProgressKeeping::NotKept: return "Progress kept on this device: no, the browser keeps none";
    }
    return "";
}
