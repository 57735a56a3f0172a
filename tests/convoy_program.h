// The convoy program this build made, run as a person types it at a shell, for tests of what the
// program itself does with its arguments and files.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"

inline std::string ConvoyProgram() { return std::string(CONVOY_BINARY_DIR) + "/src/convoy"; }

struct ProgramOutcome {
    int code = -1;  // the exit status; -1 when a signal ended the program
    std::string out;
    std::string err;
};

// `args` goes to the shell as it stands, so a test can pass '' as an empty argument; `prefix` is
// what the shell line holds before the program (a `cd ... &&`, variables). What the program prints
// is gathered through two files in `scratch`, removed afterwards.
inline ProgramOutcome RunConvoy(const std::string& scratch, const std::string& args, const std::string& prefix = "") {
    const std::string out = Files::Join(scratch, "out.txt"), err = Files::Join(scratch, "err.txt");
    const std::string command = prefix + " '" + ConvoyProgram() + "' " + args + " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    ProgramOutcome run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    Files::ReadAll(out, run.out);
    Files::ReadAll(err, run.err);
    Files::Remove(out);
    Files::Remove(err);
    return run;
}
