/*
 * Gives the tests their file access, scratch folders, shell quoting and hexadecimal text. Paths
 * travel as UTF-8 strings and pass through utf8Path whenever a file is opened or a folder removed,
 * so names beyond ASCII work on each platform. ScratchDir ties a folder's life to an object.
 */
#include "tests/support/tool.h"

#include "platform/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testsupport {

std::filesystem::path utf8Path(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// A file that cannot be opened reads as "", the same as an empty one.
std::string readFile(const std::string& path) {
    std::ifstream in(utf8Path(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(utf8Path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ScratchDir::ScratchDir() {
    // A name no other test process picks: create_directory fails on an existing one.
    static std::mt19937_64 names{std::random_device{}()};
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = temp / ("velmo-test-" + std::to_string(names() % 1000000000));
        std::error_code ec;
        // Creating the folder is also the test that the name is free; if it is taken, the next
        // attempt draws another.
        if (std::filesystem::create_directory(candidate, ec)) {
            const std::u8string name = candidate.u8string();
            path_.assign(name.begin(), name.end());
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch folder");
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(utf8Path(path_), ec);
}

std::string shellQuote(const std::string& text) {
    std::string q = "'";
    // A quote cannot be escaped inside single quotes, so it closes them, adds \' and reopens them:
    // a'b becomes 'a'\''b'.
    for (char c : text) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Utf16String utf16(const std::string& utf8) { return platform::fromUtf8(utf8); }

std::string buildDir() {
    const char* dir = std::getenv("VELMO_BUILD_DIR");
    return dir ? dir : ".";
}

std::string hex(const std::uint8_t* bytes, std::size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * n);
    for (std::size_t k = 0; k < n; ++k) {
        out += digits[bytes[k] >> 4];
        out += digits[bytes[k] & 0xF];
    }
    return out;
}

std::string fromHex(const std::string& digits) {
    std::string out;
    // A last digit without a partner is ignored.
    for (std::size_t k = 0; k + 1 < digits.size(); k += 2)
        out += static_cast<char>(std::stoi(digits.substr(k, 2), nullptr, 16));
    return out;
}

}  // namespace testsupport
