// The PDF file an engine handle writes: created (or truncated) for exclusive
// use, written through the output stream, closed at the end.
#pragma once

#include "engine/pdf/file_sink.h"

#include <memory>
#include <string>
#include <string_view>

namespace korvi {

class OutputFile final : public FileSink {
public:
    // Null when the file cannot be created.
    static std::unique_ptr<OutputFile> create(std::u16string_view path);
    ~OutputFile() override;

    bool write(const void* bytes, std::uint32_t n) override;
    // False when the system reported an error while closing.
    bool close();

private:
    struct Impl;
    explicit OutputFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The name a file is known by: its destination's when it is written under a
// temporary name beside it, to be renamed when complete.
std::u16string identityPath(std::u16string_view writePath);

}  // namespace korvi
