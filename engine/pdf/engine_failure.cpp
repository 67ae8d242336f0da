/*
 * Turns the exception being handled into a short reason by rethrowing it and catching it by type.
 */
#include "engine/pdf/engine_failure.h"

#include "platform/crypto.h"

#include <new>

namespace korvi {

std::string exceptionReason() {
    try {
        // With no exception in flight, a bare throw calls std::terminate.
        throw;
    } catch (const EngineFailure& failure) {
        return failure.what();
    } catch (const std::bad_alloc&) {
        return "the engine ran out of memory";
    } catch (const std::length_error&) {
        return "the engine ran out of memory";
    } catch (const platform::crypto::CryptoError& e) {
        return std::string("the system's cryptography failed: ") + e.what();
    } catch (...) {
        return "an unexpected error in the engine";
    }
}

}  // namespace korvi
