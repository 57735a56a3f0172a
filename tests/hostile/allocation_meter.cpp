// The program's own operator new and delete: each block carries its size in front, and while a
// meter runs, the bytes held and their peak are counted. Only this test program replaces them.
#include "allocation_meter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Room in front of each block for its size, keeping the block aligned for any type.
constexpr size_t kHeader = alignof(std::max_align_t);

std::atomic<bool> metering{false};
std::atomic<long long> held{0};
std::atomic<long long> peak{0};

void* Allocate(size_t size) {
    void* raw = std::malloc(size + kHeader);
    if (!raw) return nullptr;
    *static_cast<size_t*>(raw) = metering ? size : 0;   // blocks from before the meter count nothing
    if (metering && size) {
        long long now = held += static_cast<long long>(size);
        long long seen = peak;
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    return static_cast<char*>(raw) + kHeader;
}

void Release(void* block) {
    if (!block) return;
    void* raw = static_cast<char*>(block) - kHeader;
    size_t size = *static_cast<size_t*>(raw);
    if (size) held -= static_cast<long long>(size);
    std::free(raw);
}
}  // namespace

AllocationMeter::AllocationMeter() {
    held = 0;
    peak = 0;
    metering = true;
}

AllocationMeter::~AllocationMeter() { metering = false; }

size_t AllocationMeter::PeakBytes() const { return static_cast<size_t>(peak.load()); }

void* operator new(size_t size) {
    if (void* block = Allocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
