// The one way the game reads a JSON file (levels, level groups, service settings, consent flags).
// Whatever a file holds, reading it ends in a value or in one error line naming the file and the
// place in it: "x.json: $.obstacles[2].z: the number 1e999 is too large".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class JsonFile {
public:
    // Our files nest fewer than ten levels; deeper text is refused before any of it is copied, so
    // a file of endless brackets cannot run the stack out.
    static constexpr int kMaxDepth = 16;
    // Far above any file we ship; a larger one is refused before it is read.
    static constexpr size_t kMaxBytes = 1u << 20;

    // `source` names the text in the error: "SOURCE: PATH: what went wrong". Duplicate keys are
    // refused too: which of the two would count is anybody's guess.
    static bool Parse(std::string_view text, const std::string& source, nlohmann::json& out, std::string& error);
    // Where the file comes from: a file of the game's or the player's (a level, the level groups,
    // the shipped service settings) may be a pipe; one in the data folder is an ordinary file.
    enum class Source { Named, DataFolder };
    // A missing or unreadable file is an error like any other.
    static bool Read(const std::string& path, nlohmann::json& out, std::string& error, Source source = Source::Named);
};

// JSON paths as error lines write them: $.obstacles[2].kind, and $["odd key"] for keys that are
// not plain names.
std::string JsonPathKey(const std::string& parent, std::string_view key);
std::string JsonPathIndex(const std::string& parent, size_t index);
// A short form of a value for an error line: 5, true, "quoted text", an object, an array.
std::string JsonShown(const nlohmann::json& value);
