// EMF pictures read from their files. A large picture is not read into
// memory: it is mapped from a private snapshot of the file, and while it
// plays the pages already read are given back, so that a picture of one
// large bitmap never sits in memory whole.
#pragma once

#include "emf/emf_file.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace emf {

// Pictures from this size on are mapped; smaller ones are read.
constexpr std::size_t kMappedPictureSize = std::size_t{4} << 20;

// The picture in the file at `path`, or nothing with one line of reason in
// `error` ("cannot read PATH", or PATH and why it is no picture).
std::optional<Picture> readPicture(const std::string& path, std::string& error);

// While it lives, gives back the pages of a mapped picture every few
// milliseconds (the player and the driver read each part once, in order).
// Nothing for a picture in memory.
class ReleaseWhilePlaying {
public:
    explicit ReleaseWhilePlaying(const Picture& picture);
    ~ReleaseWhilePlaying();
    ReleaseWhilePlaying(const ReleaseWhilePlaying&) = delete;
    ReleaseWhilePlaying& operator=(const ReleaseWhilePlaying&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace emf
