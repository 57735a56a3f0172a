// Counts what `operator new` hands out while a meter runs, so a test can bound the memory a
// reader takes for a file against the file's size, without timing anything.
#pragma once

#include <cstddef>

class AllocationMeter {
public:
    AllocationMeter();
    ~AllocationMeter();
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

    // The most held at once since the meter started, counting only what was allocated since.
    size_t PeakBytes() const;
};

// The most a reader may hold for a hostile input: a fixed multiple of its size and a little more.
inline size_t HostileMemoryBound(size_t inputBytes) { return 8u * 1024 * 1024 + 64 * inputBytes; }
