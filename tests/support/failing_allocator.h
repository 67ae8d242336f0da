// For programs that check behaviour under memory exhaustion: linking
// failing_allocator.cpp replaces the process's allocation functions with ones
// that can be told to fail. Only tests that call these may be in such a program.
#pragma once

namespace testsupport {

// The allocation `after` allocations from now (0: the next one) throws
// std::bad_alloc; negative disarms.
void failAllocationAfter(long after);
// Whether the armed failure has happened since it was armed.
bool allocationFailed();

// Runs `run` with the first, second, third ... allocation failing, until a run
// goes through without reaching its failure, and hands each outcome to `check`
// with the index of the failing allocation. Returns the number of runs.
template <typename Run, typename Check>
long sweepAllocationFailures(Run&& run, Check&& check, long limit = 100000) {
    long k = 0;
    for (; k < limit; ++k) {
        failAllocationAfter(k);
        auto outcome = run();
        const bool failed = allocationFailed();
        failAllocationAfter(-1);
        check(outcome, k, failed);
        if (!failed) break;
    }
    return k;
}

}  // namespace testsupport
