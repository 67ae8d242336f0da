// An object writer that records what a merge writes under which number,
// and checks that objects never nest, are reserved first and written once.
#pragma once

#include "merge/object_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mergetest {

using korvipdc::ObjectLocator;
using korvipdc::ObjectWriter;

// current_ holds the number of the open object, 0 when none is open, so 0 cannot serve as an
// object number. The checks are EXPECTs: a broken rule fails the test, but recording goes on.
class RecordingWriter : public ObjectWriter {
public:
    struct Object {
        std::string bytes;
        bool allowInObjectStream = false;
    };
    std::map<std::int32_t, Object> objects;
    std::vector<std::int32_t> order;
    std::int32_t reserved = 0, root = 0, info = 0, minimumSize = 0, encryption = 0;
    std::vector<std::uint8_t> identifier;
    ObjectLocator* locator = nullptr;

    // A lower later request never shrinks the reserved range.
    void reserve(std::int32_t highest) override { reserved = std::max(reserved, highest); }
    void beginObject(std::int32_t number, bool allow) override {
        EXPECT_EQ(current_, 0) << "objects never nest";
        EXPECT_LE(number, reserved) << "numbers are reserved before they are written";
        // Must come before objects[number] below, which creates the entry.
        EXPECT_EQ(objects.count(number), 0u) << "object " << number << " written twice";
        current_ = number;
        objects[number].allowInObjectStream = allow;
        order.push_back(number);
    }
    // Appends, so an object may arrive in several pieces. Bytes written while no object is open
    // end up under number 0.
    void write(std::string_view bytes) override { objects[current_].bytes += bytes; }
    void endObject() override { current_ = 0; }
    void setTrailer(std::int32_t r, std::int32_t i) override { root = r, info = i; }
    void keepIdentity(std::int32_t e, const std::uint8_t* id32) override {
        encryption = e;
        // Copies the 32 bytes, so id32 need not outlive the call.
        identifier.assign(id32, id32 + 32);
    }
    void setMinimumSize(std::int32_t n) override { minimumSize = n; }
    void setLocator(ObjectLocator* l) override { locator = l; }

    // Throws std::out_of_range for an unwritten object.
    const std::string& text(std::int32_t n) const { return objects.at(n).bytes; }

private:
    std::int32_t current_ = 0;
};

}  // namespace mergetest
