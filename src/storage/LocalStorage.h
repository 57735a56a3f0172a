// The local data file: a small string-keyed map of values in "data.dt" of the data folder, beside
// the stored settings and independent of them, with the player's gold and level on top of it.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/binary_format.h"

class LocalStorage {
public:
    // Why an access failed: the file could not be read or written, or a value is of another kind.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    static int Gold();
    static void SetGold(int value);
    // A stored 0 reads as 1; negative values read as they are.
    static int Level();
    static void SetLevel(int value);

    // The data folder followed by "/data.dt", taken at the first use of a run.
    static const std::string& StoredDataPath();
    // Every entry, for tools; loads the file first.
    static const binary_format::StringMap& Entries();
    // Puts any one value under any key and saves, keeping every other entry.
    static void SetValue(const std::string& key, binary_format::Value value);

    // Forgets the map and the path, as a new run of the app starts.
    static void Reset();

private:
    template <class T> static T Get(const std::string& key, const std::function<T()>& init);
    template <class T> static void Set(const std::string& key, T value);
    static void Save();
    static void EnsureData();

    static std::optional<std::string> _storedDataPath;
    static std::optional<binary_format::StringMap> _data;
};
