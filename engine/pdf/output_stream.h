// The single byte sink of one PDF file: filters, encryption, capture into
// object streams, the deferred-length memory buffer and the write buffer.
//
//   write / printf ...  ->  coder of the current filter mode  ->  rawWrite
//   rawWrite            ->  capture target | memory (mode 7) | the object's cipher -> buffer -> file
//
// The filter, the encryption and the capture are switched only by the scopes
// at the end of this header (FilterScope, EncryptionScope, CaptureScope).
#pragma once

#include "engine/pdf/file_sink.h"
#include "engine/pdf/flate_choice.h"
#include "engine/pdf/object_cipher.h"
#include "engine/pdf/stream_coder.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#if defined(__GNUC__)
#define KORVI_FORMAT_CHECK(f, a) __attribute__((format(printf, f, a)))
#else
#define KORVI_FORMAT_CHECK(f, a)
#endif

namespace korvi {

using FileKey = std::array<std::uint8_t, 16>;

// The byte the mode switch takes.
enum class FilterMode : std::uint8_t {
    Plain = 1,
    Flate = 2,
    Dct = 3,
    CcittGroup3 = 4,
    CcittGroup4 = 5,
    RunLength = 6,
    FlateToMemory = 7,  // Flate into the deferred-length memory buffer
    Jpx = 8,
};

class OutputStream final : public ByteSink {
public:
    static constexpr std::size_t kBufferSize = 102400;

    // The file must be empty: positions count from its first byte.
    OutputStream(FileSink& file, std::int32_t streamTag);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Below every filter: capture, memory or (encrypted) buffered file output.
    void rawWrite(const void* bytes, std::size_t n) override;
    // Through the current filter.
    void write(const void* bytes, std::size_t n);
    void write(std::string_view text) { write(text.data(), text.size()); }
    // Formatted by the Windows wvsprintfA rules, then written.
    void printf(const char* format, ...) KORVI_FORMAT_CHECK(2, 3);
    void writeReal(double value, int decimals);
    // One operator line: the operands with 5 decimals, each followed by a
    // blank, then the operator and "\r\n". At most six operands, each held
    // within kMaxOperand.
    void writeOperator(std::initializer_list<double> operands, std::string_view op);
    // Page content operands stay within this: far beyond any page (a
    // coordinate, width or scale past it shows nothing more), and within what
    // every reader takes (some refuse a page with numbers near 1e38).
    static constexpr double kMaxOperand = 1e7;
    // The largest magnitude of the operands written so far.
    double largestOperand() const { return largestOperand_; }
    // text includes its delimiting parentheses; n of 0 or 1 writes nothing.
    void writeLiteral(const void* text, std::size_t n, std::int32_t objectNumber, std::int32_t generation);
    void writeTextString(std::u16string_view text, std::int32_t objectNumber, std::int32_t generation);

    FilterMode mode() const { return mode_; }
    // Gives a mode its coder (the image filters bring their own).
    void installCoder(FilterMode mode, std::unique_ptr<StreamCoder> coder);

    // Logical file position: bytes handed to the file plus bytes buffered.
    std::int32_t position() const { return static_cast<std::int32_t>(written_ + buffered_); }

    // Encryption. The file is encrypted once enableEncryption has run; the
    // bytes of a stream object are encrypted inside an EncryptionScope.
    void enableEncryption(const EncryptionKey& key);
    bool encrypted() const { return encrypted_; }
    EncryptionMethod encryptionMethod() const { return key_.method; }
    const EncryptionKey& encryptionKey() const { return key_; }
    // The RC4 file key (revision 3), which the writer exports replace and
    // read; an AES-256 key is not replaced.
    void setFileKey(const FileKey& key);
    FileKey fileKey() const;
    bool encrypting() const { return cipher_.has_value(); }
    // The bytes n bytes of stream data take in the file: more than n with
    // AES-256 (the vector and the padding).
    std::size_t encryptedSize(std::size_t n) const {
        return encrypted_ ? ObjectCipher::encryptedSize(key_.method, n) : n;
    }

    // True inside a CaptureScope: bytes go to its target, not the file.
    bool capturing() const { return capture_ != nullptr; }

    // The deferred-length memory buffer of mode 7.
    std::int32_t memoryBytes() const { return static_cast<std::int32_t>(memory_.size()); }
    void flushMemory();

    // Finishes the filter and writes out the buffer; the file stays open.
    // False when any write to the file failed.
    bool close();
    // True once a write to the file has failed; the first failure is kept.
    bool failed() const { return failed_; }
    std::int32_t streamTag() const { return streamTag_; }

private:
    friend class FilterScope;
    friend class EncryptionScope;
    friend class CaptureScope;

    // Finishes the current filter and selects another. False (and no change)
    // for a mode without a coder.
    bool setMode(FilterMode mode);
    // Leaves the current filter without its tail: its coder is dropped, and
    // so is the memory of mode 7.
    void dropMode(FilterMode next) noexcept;
    StreamCoder* coderFor(FilterMode mode);
    void flushBuffer();
    // The last stage of rawWrite: into the write buffer, out to the file when full.
    void bufferBytes(const std::uint8_t* bytes, std::size_t n);

    // The encryption stage of rawWrite: the bytes of one object's stream
    // data under that object's key, from begin to end (or drop).
    void beginEncryption(std::int32_t objectNumber, std::int32_t generation);
    void endEncryption();
    void dropEncryption() noexcept { cipher_.reset(); }

    // The cipher's output goes on to the write buffer.
    class BufferStage final : public ByteSink {
    public:
        explicit BufferStage(OutputStream& out) : out_(out) {}
        void rawWrite(const void* bytes, std::size_t n) override {
            out_.bufferBytes(static_cast<const std::uint8_t*>(bytes), n);
        }

    private:
        OutputStream& out_;
    };

    FileSink& file_;
    std::int32_t streamTag_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t buffered_ = 0;
    std::int64_t written_ = 0;
    bool failed_ = false;
    bool closed_ = false;
    double largestOperand_ = 0;
    FilterMode mode_ = FilterMode::Plain;
    FlateInput flateInput_ = FlateInput::Whole;
    std::array<std::unique_ptr<StreamCoder>, 2> flate_;  // by FlateInput, made when first used
    std::array<std::unique_ptr<StreamCoder>, 9> otherCoders_;
    std::vector<std::uint8_t>* capture_ = nullptr;
    std::vector<std::uint8_t> memory_;
    bool encrypted_ = false;
    EncryptionKey key_;
    std::optional<ObjectCipher> cipher_;  // while stream bytes are encrypted
    BufferStage bufferStage_{*this};
};

// Scoped states of the output stream. Each holds from its construction and
// is restored when the scope ends, so that an exception between the start and
// the end of a stream never leaves a filter, encryption or capture in force
// for whatever is written next. end() is the way out of a stream that is
// complete (a filter writes its tail there); a scope left without it, which
// only an exception does, drops what the state still holds and writes nothing.

// The filter of one stream's data. `input` says how a Flate stream's data
// comes (ignored while a Flate mode is already current). A mode without a
// coder leaves the stream as it was.
class FilterScope {
public:
    FilterScope(OutputStream& out, FilterMode mode, FlateInput input = FlateInput::Whole);
    ~FilterScope();
    FilterScope(const FilterScope&) = delete;
    FilterScope& operator=(const FilterScope&) = delete;

    // False when the mode has no coder.
    bool selected() const { return selected_; }
    // Leaves the filter: its tail is written, through the states still in
    // force (encrypted, when an EncryptionScope is still open; into memory,
    // for mode 7).
    void end();

private:
    OutputStream& out_;
    FilterMode previous_;
    FlateInput previousInput_;
    bool selected_;
    bool ended_ = false;
};

// The bytes of one object's stream data under that object's key; nothing
// when the file is not encrypted.
class EncryptionScope {
public:
    EncryptionScope(OutputStream& out, std::int32_t objectNumber, std::int32_t generation = 0);
    ~EncryptionScope();
    EncryptionScope(const EncryptionScope&) = delete;
    EncryptionScope& operator=(const EncryptionScope&) = delete;

    void end();

private:
    OutputStream& out_;
    bool active_;
};

// Everything written while the scope lasts is appended to `target` instead
// of going to the file (an object collected for an object stream).
class CaptureScope {
public:
    CaptureScope(OutputStream& out, std::vector<std::uint8_t>& target);
    ~CaptureScope();
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;

private:
    OutputStream& out_;
    std::vector<std::uint8_t>* previous_;
};

}  // namespace korvi
