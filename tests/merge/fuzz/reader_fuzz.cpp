// libFuzzer target: any bytes as both documents of a merge. The reader and
// the merge must fail cleanly or succeed, never read outside what they own.
#include "merge/merge.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace korvipdc;

// Takes the merge's output and asks the locator about every number, as the
// engine does when it writes a cross-reference stream.
class DiscardingWriter : public ObjectWriter {
public:
    void reserve(std::int32_t highest) override { highest_ = std::max(highest_, highest); }
    void beginObject(std::int32_t, bool) override {}
    void write(std::string_view bytes) override { written_ += bytes.size(); }
    void endObject() override {}
    void setTrailer(std::int32_t, std::int32_t) override {}
    void keepIdentity(std::int32_t, const std::uint8_t*) override {}
    void setMinimumSize(std::int32_t highest) override { highest_ = std::max(highest_, highest); }
    void setLocator(ObjectLocator* locator) override { locator_ = locator; }
    void finish() {
        if (!locator_) return;
        for (std::int32_t n = 1; n <= highest_ && n < 100000; ++n) locator_->locate(n);
    }

private:
    std::int32_t highest_ = 0;
    std::size_t written_ = 0;
    ObjectLocator* locator_ = nullptr;
};

void readEverything(PdfReader& reader) {
    for (const XrefEntry& e : reader.xref().entries()) {
        Value v;
        ObjectExtent extent;
        reader.readObject(e.number, v, &extent);
    }
    PageTree tree;
    if (!readPageTree(reader, tree)) return;
    std::vector<std::int32_t> order;
    std::unordered_set<std::int32_t> known;
    for (const PageRef& p : tree.pages)
        if (!reader.collectClosure(p, order, known)) return;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    PdfReader alone;
    if (alone.open(bytes)) readEverything(alone);

    PdfReader newDoc, existing;
    if (!newDoc.open(bytes) || !existing.open(bytes)) return 0;
    Merge merge(newDoc, existing, (size & 1) != 0);
    DiscardingWriter out;
    if (merge.prepare() && merge.write(out)) out.finish();
    return 0;
}
