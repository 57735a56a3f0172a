/*
 * Reads layered JSON settings, keeps two consent flags, appends call records and holds callbacks
 * back until a later frame. A settings reader copies its section out of each usable file, and its
 * typed getters share one search that stops at the first value passing their check. Consent
 * questions and changes go through one cached state, reread when the data folder's generation
 * moves; a change is written at once, or when the last open answer ends. Time and frame stamps
 * come from the engine's clock and are zero without an engine.
 */
#include "engine/services/service_support.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/engine.h"
#include "platform/consent_answer.h"
#include "platform/files.h"
#include "platform/json_file.h"
#include "platform/log.h"

namespace services {

namespace {

// A file that is missing, unparsable or not an object at its root gives nothing, so the caller
// sees all three as a layer without values.
std::optional<nlohmann::json> ReadSettingsFile(const std::string& path, bool missingIsError, JsonFile::Source source) {
    if (!Files::Exists(path)) {
        if (missingIsError) Log::Error("Service settings: cannot find '" + path + "'; using the defaults");
        return std::nullopt;
    }
    nlohmann::json parsed;
    std::string error;
    if (!JsonFile::Read(path, parsed, error, source)) {
        Log::Error("Service settings: " + error + "; using the defaults");
        return std::nullopt;
    }
    if (!parsed.is_object()) {
        Log::Error("Service settings: '" + path + "' is not a JSON object; using the defaults");
        return std::nullopt;
    }
    return parsed;
}

// The settings files as this run of the engine read them. Each service reads its own section,
// but a file is read and judged once, so a broken file is one line a run, not one per service.
class SettingsFiles : public EngineSystem {
public:
    struct File {
        std::string path;
        std::optional<nlohmann::json> root;
    };

    // Both files are read here and not again by this object, so an edit made later is not seen
    // through it.
    SettingsFiles() : files_(Load()) {}
    const std::vector<File>& Layers() const { return files_; }

    // The data folder's file first: it overrides the game's own.
    static std::vector<File> Load() {
        std::vector<File> files;
        files.push_back({DataFolder::File(kSettingsFileName), std::nullopt});
        files.back().root = ReadSettingsFile(files.back().path, false, JsonFile::Source::DataFolder);
        files.push_back({AssetsSettingsPath(), std::nullopt});
        files.back().root = ReadSettingsFile(files.back().path, true, JsonFile::Source::Named);
        return files;
    }

private:
    std::vector<File> files_;
};

}  // namespace

std::string AssetsSettingsPath() { return AssetFolder::File(kSettingsFileName); }

SettingsSection::SettingsSection(const std::string& section) : sectionName_(section) {
    Engine* engine = Engine::CurrentOrNull();
    // Without an engine there is nowhere to share the files, so they are loaded for this call.
    // Declared outside the if because the reference below may bind to it for the whole loop.
    std::vector<SettingsFiles::File> unshared;
    if (!engine) unshared = SettingsFiles::Load();
    const auto& files = engine ? engine->System<SettingsFiles>().Layers() : unshared;
    for (const auto& file : files) {
        if (!file.root || !file.root->contains(section)) continue;
        const auto& part = (*file.root)[section];
        if (!part.is_object()) {
            Log::Error("Service settings: '" + section + "' in '" + file.path + "' is not an object; ignored");
            continue;
        }
        layers_.push_back({file.path, part});
    }
}

// accept both checks a value and stores it for the getter, so it must store nothing when it
// returns false. A refused value is logged and the search goes on: with a limit of 100, 500 in the
// data folder's file and 20 in the game's, the result is 20. When this returns false, the getter's
// default stands.
bool SettingsSection::Find(const std::string& field, const std::function<bool(const nlohmann::json&)>& accept,
                           const std::string& expected) const {
    for (const auto& layer : layers_) {
        auto it = layer.section.find(field);
        if (it == layer.section.end()) continue;
        if (accept(*it)) return true;
        Log::Error("Service settings: '" + sectionName_ + "." + field + "' in '" + layer.file + "' must be " +
                   expected + "; it is ignored");
    }
    return false;
}

double SettingsSection::Number(const std::string& field, double defaultValue, double min, double max) const {
    double value = defaultValue;
    Find(field,
         [&](const nlohmann::json& j) {
             if (!j.is_number()) return false;
             double v = j.get<double>();
             if (!std::isfinite(v) || v < min || v > max) return false;
             value = v;
             return true;
         },
         "a number from " + nlohmann::json(min).dump() + " to " + nlohmann::json(max).dump());
    return value;
}

int SettingsSection::Integer(const std::string& field, int defaultValue, int min, int max) const {
    int value = defaultValue;
    Find(field,
         [&](const nlohmann::json& j) {
             if (!j.is_number_integer()) return false;
             // Read wide and compared before narrowing: 4294967297 cast straight to a 32-bit int
             // would become 1 and could pass the range check.
             auto v = j.get<long long>();
             if (v < min || v > max) return false;
             value = static_cast<int>(v);
             return true;
         },
         "a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return value;
}

bool SettingsSection::Bool(const std::string& field, bool defaultValue) const {
    bool value = defaultValue;
    Find(field,
         [&](const nlohmann::json& j) {
             if (!j.is_boolean()) return false;
             value = j.get<bool>();
             return true;
         },
         "true or false");
    return value;
}

std::string SettingsSection::String(const std::string& field, const std::string& defaultValue) const {
    std::string value = defaultValue;
    Find(field,
         [&](const nlohmann::json& j) {
             if (!j.is_string()) return false;
             value = j.get<std::string>();
             return true;
         },
         "a string");
    return value;
}

std::string SettingsSection::Choice(const std::string& field, std::initializer_list<const char*> choices,
                                    const std::string& defaultValue) const {
    std::string value = defaultValue;
    std::string expected;
    for (const char* c : choices) expected += (expected.empty() ? "one of \"" : ", \"") + std::string(c) + "\"";
    Find(field,
         [&](const nlohmann::json& j) {
             if (!j.is_string()) return false;
             auto text = j.get<std::string>();
             for (const char* c : choices) {
                 if (text == c) {
                     value = text;
                     return true;
                 }
             }
             return false;
         },
         expected);
    return value;
}

nlohmann::json SettingsSection::Object(const std::string& field) const {
    nlohmann::json value = nlohmann::json::object();
    Find(field,
         [&](const nlohmann::json& j) {
             // Null counts as an answer and ends the search with the empty object, so a null in
             // the data folder's file hides an object in the game's own.
             if (j.is_null()) return true;  // written out as "none"
             if (!j.is_object()) return false;
             value = j;
             return true;
         },
         "an object or null");
    return value;
}

// ---- records ----

double UnscaledNow() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->GetClock().unscaledTime : 0.0;
}

long long FrameNow() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->GetClock().frame : 0;
}

nlohmann::json RecordLine(const std::string& call, nlohmann::json args) {
    return {
        {"time", std::round(UnscaledNow() * 1000.0) / 1000.0},
        {"frame", FrameNow()},
        {"call", call},
        {"args", args.is_null() ? nlohmann::json::object() : std::move(args)},
    };
}

void WriteRecord(const std::string& fileName, const std::string& call, nlohmann::json args) {
    AppendRecord(fileName, RecordLine(call, std::move(args)));
}

void AppendRecord(const std::string& fileName, const nlohmann::json& line) {
    static std::set<std::string> reported;
    std::string path = DataFolder::File(fileName);
    std::string error;
    // dump() without an indent puts the object on one line and escapes line breaks inside strings,
    // which keeps one record to a line.
    if (!Files::Append(path, line.dump() + "\n", &error)) {
        if (reported.insert(path).second) Log::Error("Service records: " + error);
    }
}

// ---- consent flags ----

namespace {
struct ConsentState {
    bool loaded = false;
    unsigned long long generation = 0;
    std::optional<bool> adConsent;
    bool analyticsSubmission = true;
};

// Returns the one shared state by reference, so a setter changes the cache itself. The file is
// read again after Reload, or when the generation differs because the folder or its read-only mode
// changed.
ConsentState& Consent() {
    static ConsentState state;
    if (!state.loaded || state.generation != DataFolder::Generation()) {
        // A fresh state keeps flags of an earlier folder from surviving where the new file leaves
        // them out. loaded is set before reading, so the early returns below are remembered and
        // not retried at each question.
        state = ConsentState{};
        state.loaded = true;
        state.generation = DataFolder::Generation();
        std::string path = DataFolder::File(kConsentFileName);
        if (!Files::Exists(path)) return state;
        std::string text, error;
        if (!DataFolder::Read(kConsentFileName, text, &error)) {
            // Every stand-in rereads the flags at its start; one line per file and cause is enough.
            static std::set<std::string> told;
            if (told.insert(error).second) Log::Error("Service consent flags: " + error + "; using the defaults");
            return state;
        }
        try {
            nlohmann::json j;
            std::string parseError;
            // Each failed check throws to the one handler below, so every kind of damage ends in
            // the same refusal.
            if (!JsonFile::Parse(text, path, j, parseError)) throw std::runtime_error(parseError);
            if (!j.is_object()) throw std::runtime_error("not an object");
            if (j.contains("adHasUserConsent")) {
                if (!j["adHasUserConsent"].is_boolean()) throw std::runtime_error("'adHasUserConsent' is not true or false");
                state.adConsent = j["adHasUserConsent"].get<bool>();
            }
            if (j.contains("analyticsSubmission")) {
                if (!j["analyticsSubmission"].is_boolean())
                    throw std::runtime_error("'analyticsSubmission' is not true or false");
                state.analyticsSubmission = j["analyticsSubmission"].get<bool>();
            }
        } catch (const std::exception& e) {
            // A half-understood file must not grant what the player may have refused: no ad consent
            // and no analytics submission until the game sets them again.
            state.adConsent.reset();
            state.analyticsSubmission = false;
            // Every stand-in rereads the flags at its start; one line per damaged file is enough.
            static std::string reported;
            if (reported == path + '\n' + text) return state;
            reported = path + '\n' + text;
            Log::Error("Service consent flags: '" + path + "' cannot be read (" + e.what() +
                       "); no ad consent and no analytics submission until they are set again");
        }
    }
    return state;
}

// Answers being given, and whether one of them changed a flag that is not yet stored.
int gAnswersOpen = 0;
bool gAnswerUnsaved = false;

// While an answer is open this only notes that a write is owed; the last ConsentAnswer to end does
// it. The new value is already in the cached state.
void SaveConsent(const ConsentState& state) {
    if (gAnswersOpen > 0) {
        gAnswerUnsaved = true;
        return;
    }
    nlohmann::json j = nlohmann::json::object();
    // An unset consent is left out of the file, so the next read finds it still unset and not
    // refused.
    if (state.adConsent) j["adHasUserConsent"] = *state.adConsent;
    j["analyticsSubmission"] = state.analyticsSubmission;
    std::string error;
    if (!Files::WriteAtomic(DataFolder::File(kConsentFileName), j.dump(2) + "\n", &error)) {
        // Every choice saves the file again; one line per run and cause says it for all of them.
        static std::set<std::string> reported;
        if (reported.insert(error).second) Log::Error("Service consent flags: " + error + "; the choices hold for this run only");
    }
}
}  // namespace

std::optional<bool> ConsentFlags::AdHasUserConsent() { return Consent().adConsent; }

void ConsentFlags::SetAdHasUserConsent(bool consent) {
    auto& state = Consent();
    state.adConsent = consent;
    SaveConsent(state);
}

bool ConsentFlags::AnalyticsSubmission() { return Consent().analyticsSubmission; }

void ConsentFlags::SetAnalyticsSubmission(bool enabled) {
    auto& state = Consent();
    state.analyticsSubmission = enabled;
    SaveConsent(state);
}

void ConsentFlags::Reload() { Consent().loaded = false; }

}  // namespace services

ConsentAnswer::ConsentAnswer() { ++services::gAnswersOpen; }

ConsentAnswer::~ConsentAnswer() {
    // The decrement is part of the test: of two open answers, the first to end takes the count
    // from 2 to 1 and returns, the second reaches 0 and saves if a flag changed.
    if (services::gAnswersOpen == 0 || --services::gAnswersOpen > 0 || !services::gAnswerUnsaved) return;
    services::gAnswerUnsaved = false;
    // The count is zero by now, so SaveConsent writes and does not defer again. Two flags set
    // within one answer cost one write.
    services::SaveConsent(services::Consent());
}

namespace services {

// ---- delivery ----

void DeliveryQueue::Post(double delaySeconds, std::function<void()> work) {
    // A NaN due time would never compare as due and an infinite one would never come, so both
    // count as no delay, as negatives do.
    if (!std::isfinite(delaySeconds) || delaySeconds < 0) delaySeconds = 0;
    pending_.push_back({UnscaledNow() + delaySeconds, FrameNow(), nextOrder_++, std::move(work)});
}

void DeliveryQueue::Deliver() {
    // The small allowance absorbs rounding: 0.1 + 0.2 gives 0.30000000000000004, which a clock at
    // 0.3 would otherwise not have reached.
    double now = UnscaledNow() + 1e-9;
    long long frame = FrameNow();
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        // The strict frame test holds back even work without a delay until the next frame. Without
        // an engine FrameNow stays 0, and 0 < 0 keeps work posted then waiting.
        if (it->due <= now && it->postedFrame < frame) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    // Earlier due times run first. Equal ones run in posting order, which std::sort would not keep
    // by itself.
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // All due work has left pending_ before any of it runs, so a callback may call Post or Clear
    // without disturbing this loop. Clear does not stop the work already taken.
    for (auto& p : due) p.work();
}

}  // namespace services
