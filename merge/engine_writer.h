// The object writer of the merged file: korvicore's exported primitives on
// an engine handle. This header stays free of korvicore.h, so that code that
// also includes the platform (and with it <windows.h>) can use it.
#pragma once

#include "merge/object_writer.h"

#include <memory>
#include <span>
#include <string_view>

struct PdfEngine;

namespace korvipdc {

class EngineWriter final : public ObjectWriter {
public:
    // Creates the file at `path` with the engine (no document structure of
    // its own, no encryption). Null when the engine cannot create it.
    static std::unique_ptr<EngineWriter> create(std::u16string_view path, int versionMinor, std::int32_t streamTag,
                                                bool objectStreams);
    // An incremental update of `file` at `path`: its bytes, then the objects
    // written, then a section chained to the file's at previousSection.
    static std::unique_ptr<EngineWriter> createUpdate(std::u16string_view path, std::span<const std::uint8_t> file,
                                                      std::int32_t previousSection, bool objectStreams);
    // The longest path the engine can create a file at (its record's slot).
    static std::size_t maxPathLength();
    // An unfinished writer is abandoned: the engine releases the handle.
    ~EngineWriter() override;
    EngineWriter(const EngineWriter&) = delete;
    EngineWriter& operator=(const EngineWriter&) = delete;

    void reserve(std::int32_t highest) override;
    void beginObject(std::int32_t number, bool allowInObjectStream) override;
    void write(std::string_view bytes) override;
    void endObject() override;
    void setTrailer(std::int32_t root, std::int32_t info) override;
    void keepIdentity(std::int32_t encryption, const std::uint8_t* id32) override;
    void setMinimumSize(std::int32_t highest) override;
    void setLocator(ObjectLocator* locator) override;

    // Writes the cross-reference section and closes the file. True only when
    // the engine reports that every byte reached the file.
    bool finish();

private:
    explicit EngineWriter(PdfEngine* handle) : handle_(handle) {}
    PdfEngine* handle_;
};

}  // namespace korvipdc
