// A step of the engine that cannot go on: a coder's library that refused to
// start or to code. Thrown where it happens, so that nothing more is written
// for the stream; the guard of the export (or of the document's end) marks
// the document failed with its reason.
#pragma once

#include <stdexcept>
#include <string>

namespace korvi {

class EngineFailure : public std::runtime_error {
public:
    // `reason`: what went wrong, in the few words a user is told.
    explicit EngineFailure(const std::string& reason) : std::runtime_error(reason) {}
};

// What the exception being handled means for the document, in a few words.
// Only inside a catch block.
std::string exceptionReason();

}  // namespace korvi
