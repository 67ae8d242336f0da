/*
 * Builds the parts that mark a file as PDF/A: the XMP packet as text, the metadata stream that
 * holds it, and the output intent. metadataCanCarry and xmlText walk texts through the same
 * eachCodePoint, so the check and the output agree on which characters are allowed. xmpPacket
 * gathers the properties of each schema in a Description and joins those that are not empty. The
 * two write functions emit complete objects under numbers chosen by the caller.
 */
#include "engine/pdf/archive.h"

#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/stream_body.h"
#include "platform/fixed_string.h"
#include "platform/utf8.h"

#include <string_view>

namespace korvi {

namespace {

// Surrogates are not tested here, because eachCodePoint has joined or refused them before it calls
// this.
bool xmlCharacter(char32_t c) {
    if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
    return c != 0xFFFE && c != 0xFFFF;
}

// Walks the code points of a UTF-16 text; false at an unpaired surrogate or
// a character XML cannot hold.
template <typename Visit>
bool eachCodePoint(std::u16string_view text, Visit&& visit) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            // Each half of the pair gives ten bits above 0x10000: D83D DE00 becomes 0x10000 +
            // 0xF400 + 0x200 = 0x1F600. The increment steps over the low half, which the line
            // before has shown to exist.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (!xmlCharacter(c)) return false;
        visit(c);
    }
    return true;
}

// The text as XML character data in UTF-8, with its markup characters escaped.
std::string xmlText(std::u16string_view text) {
    std::string out;
    // The result of the walk is not used here: a refused character ends the text, and out keeps
    // what came before it. metadataCanCarry tells beforehand whether a text gets through whole.
    eachCodePoint(text, [&](char32_t c) {
        switch (c) {
        case '&': out += "&amp;"; return;
        case '<': out += "&lt;"; return;
        case '>': out += "&gt;"; return;
        default: break;
        }
        velmo::appendUtf8(out, c);
    });
    return out;
}

template <typename Slot>
std::u16string slotText(const Slot& slot) {
    return velmo::readSlot<std::u16string>(slot);
}

// One rdf:Description of a schema, written only when it holds a property.
struct Description {
    std::string prefix;
    std::string uri;
    std::string properties = {};

    // The value goes in as finished markup, since some values hold rdf elements. Plain text has to
    // pass through xmlText first, as text and alternative do.
    void add(const std::string& name, const std::string& value) {
        properties += "<" + prefix + ":" + name + ">" + value + "</" + prefix + ":" + name + ">\n";
    }
    void text(const std::string& name, std::u16string_view value) {
        if (!value.empty()) add(name, xmlText(value));
    }
    void alternative(const std::string& name, std::u16string_view value) {
        if (!value.empty())
            add(name, "<rdf:Alt><rdf:li xml:lang=\"x-default\">" + xmlText(value) + "</rdf:li></rdf:Alt>");
    }
    std::string xml() const {
        // With level None the pdfaid description gets no property and vanishes here, so the packet
        // claims nothing.
        if (properties.empty()) return {};
        return "<rdf:Description rdf:about=\"\" xmlns:" + prefix + "=\"" + uri + "\">\n" + properties +
               "</rdf:Description>\n";
    }
};

}  // namespace

const char* archiveName(ArchiveLevel level) {
    switch (level) {
    case ArchiveLevel::A1b: return "PDF/A-1b";
    case ArchiveLevel::A2b: return "PDF/A-2b";
    case ArchiveLevel::A3b: return "PDF/A-3b";
    case ArchiveLevel::None: break;
    }
    return "";
}

bool metadataCanCarry(const DocInfoBlock& info) {
    // Only the outcome of the walk counts, so the visitor does nothing. An empty text passes.
    const auto fits = [](std::u16string_view text) { return eachCodePoint(text, [](char32_t) {}); };
    return fits(slotText(info.title)) && fits(slotText(info.subject)) && fits(slotText(info.author)) &&
           fits(slotText(info.keywords)) && fits(slotText(info.creator)) && fits(slotText(info.producer));
}

std::string xmpPacket(ArchiveLevel level, const DocInfoBlock& info, const std::string& date) {
    Description id{"pdfaid", "http://www.aiim.org/pdfa/ns/id/"};
    if (level != ArchiveLevel::None) {
        // The enum's values are the part numbers themselves, so A2b gives 2; renumbering them
        // would change the claim.
        id.add("part", std::to_string(static_cast<int>(level)));
        id.add("conformance", "B");
    }
    Description dc{"dc", "http://purl.org/dc/elements/1.1/"};
    // The format does not depend on the block, so this description is written even when the title,
    // author and subject are empty.
    dc.add("format", "application/pdf");
    dc.alternative("title", slotText(info.title));
    // The author is one name in the sequence, whatever it holds.
    if (const std::u16string author = slotText(info.author); !author.empty())
        dc.add("creator", "<rdf:Seq><rdf:li>" + xmlText(author) + "</rdf:li></rdf:Seq>");
    dc.alternative("description", slotText(info.subject));
    Description pdf{"pdf", "http://ns.adobe.com/pdf/1.3/"};
    pdf.text("Keywords", slotText(info.keywords));
    pdf.text("Producer", slotText(info.producer));
    Description xmp{"xmp", "http://ns.adobe.com/xap/1.0/"};
    xmp.text("CreatorTool", slotText(info.creator));
    xmp.add("CreateDate", date);
    xmp.add("ModifyDate", date);
    return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n" +
           id.xml() + dc.xml() + pdf.xml() + xmp.xml() +
           "</rdf:RDF>\n"
           "</x:xmpmeta>\n"
           "<?xpacket end=\"w\"?>";
}

void writeMetadataStream(DocumentWriter& writer, std::int32_t number, const std::string& packet) {
    OutputStream& out = writer.stream();
    writer.beginObject(number, false);
    // The length gets its own object because the dictionary goes out before the stream's written
    // size is known.
    const std::int32_t length = writer.newObject();
    out.printf("<<\r\n/Type /Metadata\r\n/Subtype /XML\r\n/Length %d 0 R\r\n>>\r\nstream\r\n", length);
    StreamBody body(writer, number, length, FilterMode::Plain);
    out.write(packet);
    body.end();
}

void writeOutputIntent(DocumentWriter& writer, std::int32_t number, std::int32_t profileObject,
                       const std::string& description) {
    OutputStream& out = writer.stream();
    // The parentheses are handed to writeLiteral as part of the string. An empty description
    // becomes (Custom), so neither entry below is left blank.
    const std::string name = "(" + (description.empty() ? std::string("Custom") : description) + ")";
    writer.beginObject(number, true);
    out.printf("<<\r\n/Type /OutputIntent\r\n/S /GTS_PDFA1\r\n/OutputConditionIdentifier ");
    out.writeLiteral(name.data(), name.size(), number, 0);
    out.printf("\r\n/Info ");
    out.writeLiteral(name.data(), name.size(), number, 0);
    out.printf("\r\n/DestOutputProfile %d 0 R\r\n>>\r\n", profileObject);
    writer.endObject();
}

}  // namespace korvi
