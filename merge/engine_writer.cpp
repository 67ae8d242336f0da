// The only translation unit of the merge library that includes korvicore.h;
// it must not include <windows.h> (ReleaseDC would clash with user32's).
#include "merge/engine_writer.h"

#include "engine/api/drawing_calls.h"
#include "engine/api/writer_calls.h"
#include "platform/fixed_string.h"

#include <algorithm>
#include <cstring>

namespace api = korvi::api;

namespace korvipdc {

namespace {

// Called by the engine with the locator given to setLocator as data. There are three answers:
// notHandled set to 1 with a return of 0, a plain 0 for an object outside any object stream, and 1
// with the stream number and index filled in.
unsigned char KORVIAPI locateObject(void* data, int32_t number, int32_t* streamNumber, int32_t* index,
                                    int32_t* notHandled) {
    const ObjectPlace place = static_cast<ObjectLocator*>(data)->locate(number);
    if (!place.handled) {
        *notHandled = 1;
        return 0;
    }
    if (!place.inObjectStream) return 0;
    *streamNumber = place.streamNumber;
    *index = place.index;
    return 1;
}

}  // namespace

std::unique_ptr<EngineWriter> EngineWriter::create(std::u16string_view path, int versionMinor, std::int32_t streamTag,
                                                   bool objectStreams) {
    DocInfoBlock info{};
    // The length is checked before writeSlot, so a path that is too long fails instead of naming
    // some other file.
    if (path.empty() || !velmo::fitsSlot(info.writePath, path)) return nullptr;
    velmo::writeSlot(info.writePath, path);
    KORVI_HANDLE handle = api::openDocument(&info, 0, versionMinor, streamTag, 0, 0, "", "", nullptr,
                                            objectStreams ? 1 : 0);
    if (!handle) return nullptr;
    return std::unique_ptr<EngineWriter>(new EngineWriter(handle));
}

std::unique_ptr<EngineWriter> EngineWriter::createUpdate(std::u16string_view path, std::span<const std::uint8_t> file,
                                                         std::int32_t previousSection, bool objectStreams) {
    DocInfoBlock info{};
    if (path.empty() || !velmo::fitsSlot(info.writePath, path) || file.size() > UINT32_MAX) return nullptr;
    velmo::writeSlot(info.writePath, path);
    KORVI_HANDLE handle = api::openUpdate(&info, file.data(), static_cast<std::uint32_t>(file.size()),
                                          previousSection, objectStreams ? 1 : 0);
    if (!handle) return nullptr;
    return std::unique_ptr<EngineWriter>(new EngineWriter(handle));
}

// One unit of the slot is kept for the terminator.
std::size_t EngineWriter::maxPathLength() { return std::size(DocInfoBlock{}.writePath) - 1; }

// The handle is null once finish has run, so the document is not closed a second time.
EngineWriter::~EngineWriter() {
    if (handle_) api::closeDocument(handle_);
}

void EngineWriter::reserve(std::int32_t highest) { api::reserveObjects(handle_, highest); }

void EngineWriter::beginObject(std::int32_t number, bool allowInObjectStream) {
    api::beginObject(handle_, number, allowInObjectStream ? 1 : 0);
}

void EngineWriter::write(std::string_view bytes) {
    // The engine takes 32-bit counts.
    constexpr std::size_t step = 1u << 30;
    // 2.5 GiB goes out as two calls of 1 GiB and one of 0.5 GiB; empty input makes no call.
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        const std::size_t n = std::min(step, bytes.size() - at);
        api::writeBytes(handle_, bytes.data() + at, static_cast<int32_t>(n));
    }
}

void EngineWriter::endObject() { api::endObject(handle_); }

void EngineWriter::setTrailer(std::int32_t root, std::int32_t info) { api::setTrailer(handle_, root, info); }

void EngineWriter::keepIdentity(std::int32_t encryption, const std::uint8_t* id32) {
    api::setFileIdentifier(handle_, id32);
    if (encryption != 0) api::nameEncryption(handle_, encryption);
}

void EngineWriter::setMinimumSize(std::int32_t highest) { api::setMinimumSize(handle_, highest); }

void EngineWriter::setLocator(ObjectLocator* locator) { api::setObjectLocator(handle_, locator, &locateObject); }

bool EngineWriter::finish() {
    PdfEngine* handle = handle_;
    // The handle is given up before the result is known, so a second finish returns false. No
    // other method may be called after this, since each would pass a null handle to the engine.
    handle_ = nullptr;
    return handle && api::finishDocument(handle) == 1;
}

}  // namespace korvipdc
