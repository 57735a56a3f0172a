// The wording the file operations share for their one-line errors: what was tried, on which
// path, and the system's reason.
#pragma once

#include <cstring>
#include <string>

namespace file_errors {

inline std::string Reason(const std::string& what, const std::string& path, int error) {
    return what + " '" + path + "': " + std::strerror(error);
}

inline void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace file_errors
