// What the three service stand-ins share: their settings file, their JSON-lines records, the
// consent flags they keep across runs, and the queue that delivers their notifications on a
// later frame.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace services {

// The file in the data folder that keeps the consent flags across runs.
inline constexpr const char* kConsentFileName = "services_consent.json";
inline constexpr const char* kSettingsFileName = "services.json";

// One section ("ads", "attribution", "analytics") of the settings: the data folder's
// services.json first, then the game's own. A field of the wrong kind or out of range gives one
// error line naming the file and the field, and the next layer's value (or the default) is used.
class SettingsSection {
public:
    // Reads both files now; an unreadable or malformed file is one error line and is skipped.
    explicit SettingsSection(const std::string& section);

    double Number(const std::string& field, double defaultValue, double min, double max) const;
    int Integer(const std::string& field, int defaultValue, int min, int max) const;
    bool Bool(const std::string& field, bool defaultValue) const;
    std::string String(const std::string& field, const std::string& defaultValue) const;
    // One of the given words; anything else is refused like a bad field.
    std::string Choice(const std::string& field, std::initializer_list<const char*> choices,
                       const std::string& defaultValue) const;
    // An object field, as it stands in the first layer that has one.
    nlohmann::json Object(const std::string& field) const;

private:
    struct Layer {
        std::string file;
        nlohmann::json section;
    };
    // Visits the field in each layer that has it until `accept` returns true.
    bool Find(const std::string& field, const std::function<bool(const nlohmann::json&)>& accept,
              const std::string& expected) const;
    std::string sectionName_;
    std::vector<Layer> layers_;
};

// The game's own settings file (in the assets).
std::string AssetsSettingsPath();

// Appends {"time": unscaled seconds, "frame": n, "call": call, "args": args} to `fileName` in the
// data folder. A failed write is one error line per file and run, not one per record.
void WriteRecord(const std::string& fileName, const std::string& call, nlohmann::json args);
// The same in two steps, for a record stamped now and written later.
nlohmann::json RecordLine(const std::string& call, nlohmann::json args);
void AppendRecord(const std::string& fileName, const nlohmann::json& line);

// Consent flags of the stand-ins, as a real SDK keeps them on the device.
class ConsentFlags {
public:
    // None until the game has ever set it.
    static std::optional<bool> AdHasUserConsent();
    static void SetAdHasUserConsent(bool consent);
    // On until the game switches it off.
    static bool AnalyticsSubmission();
    static void SetAnalyticsSubmission(bool enabled);
    // Forgets what was read, so the next question reads the file again (a new run, a new folder).
    static void Reload();
};

// Notifications waiting for their frame. Posted work is delivered from the main loop, on a later
// frame than the one that posted it, once its delay in unscaled time has passed.
class DeliveryQueue {
public:
    void Post(double delaySeconds, std::function<void()> work);
    // Runs what is due; work posted meanwhile waits for a later frame.
    void Deliver();
    bool Empty() const { return pending_.empty(); }
    void Clear() { pending_.clear(); }

private:
    struct Pending {
        double due;
        long long postedFrame;
        unsigned long long order;
        std::function<void()> work;
    };
    std::vector<Pending> pending_;
    unsigned long long nextOrder_ = 0;
};

double UnscaledNow();
long long FrameNow();

}  // namespace services
