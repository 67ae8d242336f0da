// A minimal EMF page writer for the print benchmarks: records are appended as
// 32-bit words, and write() adds the end-of-file record and a header whose
// frame is an A4 sheet on a reference device of 10 pixels per millimetre.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

class EmfPage {
public:
    void add(std::uint32_t type, std::vector<std::uint32_t> payload) {
        words_.push_back(type);
        words_.push_back(std::uint32_t(8 + payload.size() * 4));
        words_.insert(words_.end(), payload.begin(), payload.end());
        ++records_;
    }
    bool write(const std::string& path) {
        add(14, {0, 16, 20});
        // The header: frame 210 x 297 mm, reference device at 10 pixels per mm.
        std::vector<std::uint32_t> header{1, 88, 0, 0, 2100, 2970, 0, 0, 21000, 29700, 0x464D4520, 0x10000, 0,
                                          std::uint32_t(records_ + 1), 0, 0, 0, 0, 2100, 2970, 210, 297};
        header[12] = std::uint32_t((header.size() + words_.size()) * 4);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        bool ok = std::fwrite(header.data(), 4, header.size(), f) == header.size();
        ok = std::fwrite(words_.data(), 4, words_.size(), f) == words_.size() && ok;
        return std::fclose(f) == 0 && ok;
    }

private:
    std::vector<std::uint32_t> words_;
    int records_ = 0;
};

}  // namespace bench
