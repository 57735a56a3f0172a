// Test helpers: a behaviour that writes each hook it receives into a shared journal.
#pragma once

#include <string>
#include <vector>

#include "platform/scene_object.h"

// Several recorders can share one journal. Lines stay in the order they arrive, so a test can
// check the order of hooks across objects.
struct Journal {
    std::vector<std::string> lines;
    void Add(const std::string& line) { lines.push_back(line); }
    bool Has(const std::string& line) const {
        for (auto& l : lines) if (l == line) return true;
        return false;
    }
    // Gives the first match, or -1 when there is none. A check that one line came before another
    // should rule out -1 first, as it is smaller than any index.
    int IndexOf(const std::string& line) const {
        for (size_t i = 0; i < lines.size(); ++i) if (lines[i] == line) return static_cast<int>(i);
        return -1;
    }
};

class Recorder : public Behaviour {
public:
    Recorder(Journal* journal, std::string name, bool frames = false)
        : journal_(journal), name_(std::move(name)), frames_(frames) {}
    int frameCount = 0;
    int stepCount = 0;

protected:
    void OnCreate() override { journal_->Add(name_ + ".OnCreate"); }
    void OnEnable() override { journal_->Add(name_ + ".OnEnable"); }
    void OnDisable() override { journal_->Add(name_ + ".OnDisable"); }
    void OnStart() override { journal_->Add(name_ + ".OnStart"); }
    // The count goes up on each call, but a line is added only when frames was asked for, so the
    // journal stays short by default.
    void OnFrame() override {
        ++frameCount;
        if (frames_) journal_->Add(name_ + ".OnFrame");
    }
    void OnPhysicsStep() override {
        ++stepCount;
        if (frames_) journal_->Add(name_ + ".OnPhysicsStep");
    }
    void OnDestroy() override { journal_->Add(name_ + ".OnDestroy"); }

private:
    // Not owned; it must outlive the recorder, whose OnDestroy still writes to it.
    Journal* journal_;
    std::string name_;
    bool frames_;
};
