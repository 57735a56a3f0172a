// One libFuzzer target per reader: the build names the reader in CONVOY_FUZZ_READER. An input
// that breaks a reader's promise stops the run, and libFuzzer keeps it as a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const hostile::Reader* reader = hostile::FindReader(CONVOY_FUZZ_READER);
    std::string problem = reader->read({reinterpret_cast<const char*>(data), size});
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", reader->name, problem.c_str());
        std::abort();
    }
    return 0;
}
