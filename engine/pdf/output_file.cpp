/*
 * Wraps a platform file as the sink that PDF output goes to, and works out the name a file is
 * known by from the path it is written under. An OutputFile exists only once its file has opened.
 */
#include "engine/pdf/output_file.h"

#include "platform/file_replacement.h"
#include "platform/files.h"

namespace korvi {

struct OutputFile::Impl {
    platform::File file;
};

OutputFile::OutputFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
OutputFile::~OutputFile() = default;

std::unique_ptr<OutputFile> OutputFile::create(std::u16string_view path) {
    if (path.empty()) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->file = platform::File::createAlways(WString(path.begin(), path.end()));
    if (!impl->file.isOpen()) return nullptr;
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<OutputFile>(new OutputFile(std::move(impl)));
}

bool OutputFile::write(const void* bytes, std::uint32_t n) { return impl_->file.write(bytes, n); }

bool OutputFile::close() { return impl_->file.close(); }

std::u16string identityPath(std::u16string_view writePath) {
    const WString destination = platform::destinationOfTemporary(WString(writePath.begin(), writePath.end()));
    return std::u16string(destination.begin(), destination.end());
}

}  // namespace korvi
