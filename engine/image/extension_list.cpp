/*
 * Fills and frees a caller's list of image-file extensions, kept as an array of text pointers with
 * its end and its capacity marked. Array and texts are freed through the platform's global
 * allocator, so a list passed in must come from there or be all null.
 */
#include "engine/image/image_file_exports.h"

#include "platform/global_memory.h"
#include "platform/image_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace korvi {

namespace {

void* allocate(std::size_t bytes) {
    void* block = platform::allocateGlobal(bytes);
    if (!block) throw std::bad_alloc();
    return block;
}

// Room for one more text: the storage grows by half its capacity when full.
void makeRoom(KorviExtensionList& list) {
    if (list.last != list.end) return;
    const std::size_t count = static_cast<std::size_t>(list.last - list.first);
    // count + 1 matters for 0 and 1 texts, where half the count is 0: capacities grow as 1, 2, 3,
    // 4, 6.
    const std::size_t capacity = std::max(count + count / 2, count + 1);
    // Allocated before the list changes, so a failure leaves it intact.
    auto** storage = static_cast<char**>(allocate(capacity * sizeof(char*)));
    std::copy(list.first, list.last, storage);
    platform::freeGlobal(list.first);
    list.first = storage;
    list.last = storage + count;
    list.end = storage + capacity;
}

}  // namespace

void appendImageExtensions(KorviExtensionList& list) {
    for (const std::string& extension : platform::imageFileExtensions()) {
        makeRoom(list);
        auto* text = static_cast<char*>(allocate(extension.size() + 1));
        std::memcpy(text, extension.c_str(), extension.size());
        *list.last++ = text;
    }
}

void releaseImageExtensions(KorviExtensionList& list) {
    for (char** text = list.first; text && text != list.last; ++text) platform::freeGlobal(*text);
    platform::freeGlobal(list.first);
    list.first = list.last = list.end = nullptr;
}

}  // namespace korvi
