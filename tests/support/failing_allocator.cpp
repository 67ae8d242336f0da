/*
 * Replaces the process's allocation functions with malloc and free plus a countdown that makes one
 * chosen allocation fail. failAllocationAfter sets the countdown, every form of new passes through
 * the single-object one that counts it down, and allocationFailed tells whether it ran out.
 */
#include "tests/support/failing_allocator.h"

#include <cstdlib>
#include <new>

namespace {

long gAllocationsLeft = -1;
bool gFailed = false;

}  // namespace

namespace testsupport {

void failAllocationAfter(long after) {
    gAllocationsLeft = after;
    gFailed = false;
}

bool allocationFailed() { return gFailed; }

}  // namespace testsupport

void* operator new(std::size_t n) {
    // Armed with 2, two allocations succeed and the third throws. Disarming first lets the
    // handling of the failure allocate again.
    if (gAllocationsLeft == 0) {
        gAllocationsLeft = -1;
        gFailed = true;
        throw std::bad_alloc();
    }
    if (gAllocationsLeft > 0) --gAllocationsLeft;
    // malloc(0) may return null, which would look like exhaustion.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t n) { return operator new(n); }
// The library's own no-throw forms would otherwise pair with our delete.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
