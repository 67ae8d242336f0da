/*
 * Writes the resource dictionary into the page object the caller has open, from the lists of what
 * the page used. The colour space for masked patterns is a separate object and cannot go there, so
 * only its number is reserved and returned. The caller hands that number to
 * writePatternColourSpace after ending the page object.
 */
#include "engine/page/resource_dictionary.h"

#include "engine/color/color_manager.h"
#include "engine/page/page_content.h"
#include "engine/page/resources.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"

#include <algorithm>

namespace korvi {

namespace {

void writeProcSet(OutputStream& out, const PageContent& page) {
    const auto& images = page.images();
    out.printf("/ProcSet [ /PDF ");
    if (!page.fonts().empty()) out.printf("/Text ");
    // Each test looks at all the images, so a name appears at most once and a page of mixed images
    // gets several. Without images none of the three is written.
    if (std::any_of(images.begin(), images.end(), [](const ImageResource* i) { return i->isGray(); }))
        out.printf("/ImageB ");
    if (std::any_of(images.begin(), images.end(), [](const ImageResource* i) { return !i->hasColourTable(); }))
        out.printf("/ImageC ");
    // An image with a colour table counts as indexed only if it is not gray.
    if (std::any_of(images.begin(), images.end(),
                    [](const ImageResource* i) { return i->hasColourTable() && !i->isGray(); }))
        out.printf("/ImageI ");
    out.printf("]\r\n");
}

// One "/<prefix><n> <object> 0 R" line per entry, inside "/<key> << >>".
template <typename T, typename Name>
void writeNamed(OutputStream& out, const char* key, const char* prefix, const std::vector<T*>& list, Name name) {
    // An unused kind gets no entry at all. In a used one, a font of index 2 and object 15 becomes
    // "/TT2 15 0 R".
    if (list.empty()) return;
    out.printf("/%s\r\n<<\r\n", key);
    for (const T* e : list) out.printf("/%s%d %d 0 R\r\n", prefix, name(*e), e->objectNumber());
    out.printf(">>\r\n");
}

}  // namespace

std::int32_t writeResourceDictionary(DocumentWriter& writer, const PageContent& page, const ColorManager& colour) {
    OutputStream& out = writer.stream();
    out.printf("/Resources\r\n<<\r\n");
    writeProcSet(out, page);
    writeNamed(out, "Font", "TT", page.fonts(), [](const FontResource& f) { return f.index(); });
    writeNamed(out, "XObject", "Im", page.images(), [](const ImageResource& i) { return i.index(); });

    const auto& patterns = page.patterns();
    // True when at least one pattern on the page is of the given kind.
    const auto uses = [&](PatternKind kind) {
        return std::any_of(patterns.begin(), patterns.end(), [&](const PatternResource* p) { return p->kind() == kind; });
    };
    const bool plain = uses(PatternKind::Plain);
    const bool masked = uses(PatternKind::Masked);
    std::int32_t patternSpace = 0;
    // Tested first so that an empty /ColorSpace dictionary is never written.
    if (colour.colourSpaceObject() != 0 || plain || masked) {
        out.printf("/ColorSpace\r\n<<\r\n");
        if (colour.colourSpaceObject() != 0) out.printf("/Cs1 %d 0 R\r\n", colour.colourSpaceObject());
        // Plain patterns need no underlying space, so the bare name /Pattern does.
        if (plain) out.printf("/Cs0 /Pattern\r\n");
        if (masked) {
            // This reference points forward to an object that does not exist yet, so a nonzero
            // result must be followed by writePatternColourSpace.
            patternSpace = writer.newObject();
            out.printf("/Cs2 %d 0 R\r\n", patternSpace);
        }
        out.printf(">>\r\n");
    }
    writeNamed(out, "Pattern", "P", patterns, [](const PatternResource& p) { return p.patternNumber(); });
    out.printf(">>\r\n");
    return patternSpace;
}

void writePatternColourSpace(DocumentWriter& writer, std::int32_t number, const ColorManager& colour) {
    OutputStream& out = writer.stream();
    writer.beginObject(number, true);
    // A masked pattern has its colour supplied when it is selected, so the space names the one
    // those components belong to: the document's own if it has an object, else DeviceRGB.
    if (colour.colourSpaceObject() == 0) {
        out.printf("[/Pattern /DeviceRGB]\r\n");
    } else {
        out.printf("[/Pattern %d 0 R ]\r\n", colour.colourSpaceObject());
    }
    writer.endObject();
}

}  // namespace korvi
