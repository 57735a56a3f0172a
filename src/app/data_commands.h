// The data commands for support and debugging: show what the data folder holds, and put one
// integer into the local data file. Both run without a window or an engine.
#pragma once

#include <iosfwd>
#include <string>

// Prints one JSON object: the data folder, the stored settings, every entry of the local data
// file and the service stand-ins' consent flags, each saying whether its file exists. It only
// reads: an absent folder or file shows as absent and nothing is created. 0, or 2 with one error
// line when the local data file cannot be read.
int ShowData(std::ostream& out, std::ostream& err);

// "KEY=INT": writes the integer under KEY in the local data file, keeping every other entry.
// 0, or 2 with one error line (bad assignment, unreadable or unwritable file; the file untouched).
int SetLocal(const std::string& assignment, std::ostream& out, std::ostream& err);

// Splits "KEY=INT"; false when the key is empty or the value is no 32-bit integer.
bool ParseLocalAssignment(const std::string& text, std::string& key, int& value);
