// Every entry point the graphics engine calls runs its work through guarded():
// no exception, std::bad_alloc included, may leave the driver; a failure is
// reported the way the entry reports it (its `failure` value).
#pragma once

#include <utility>

template <typename R, typename F>
R guarded(R failure, F&& work) noexcept {
    try {
        return std::forward<F>(work)();
    } catch (...) {
        return failure;
    }
}

template <typename F>
void guardedVoid(F&& work) noexcept {
    try {
        std::forward<F>(work)();
    } catch (...) {
    }
}
