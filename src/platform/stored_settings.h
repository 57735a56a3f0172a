// Stored settings: values under string keys that outlive the run, kept in a database in the
// data folder; a missing key gives the caller's default. Every set is stored when it returns
// (unless a Batch is open): another process reads it, and a crash or kill of the program loses
// nothing. It also survives a power cut once Save returns, which the game calls where a loss would
// matter (a win, a pause, leaving); the engine saves when the window hides and the run ends.
#pragma once

#include <cstdint>
#include <string>

class StoredSettings {
public:
    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static void SetInt(const std::string& key, int32_t value);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetFloat(const std::string& key, float value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Brings everything stored so far to the disk itself. Cheap when nothing changed since.
    static void Save();

    // Closes the database; the next access opens it again from the data folder, as a new run would.
    static void Reopen();

    // The values one game action sets together: while a batch lives, sets and removals are read
    // back at once but reach the disk together when the last open batch ends, so a kill never
    // leaves half of them stored.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };
};
