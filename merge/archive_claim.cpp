#include "merge/archive_claim.h"

#include <vector>

namespace korvipdc {

namespace {

constexpr std::string_view kPdfaIdSchema = "http://www.aiim.org/pdfa/ns/id/";
// Metadata packets are small; a larger one is not read.
constexpr std::size_t kMostPacketBytes = 4 << 20;

// The prefixes the packet binds to the pdfaid schema ("pdfaid" as a rule).
std::vector<std::string> pdfaPrefixes(std::string_view packet) {
    std::vector<std::string> prefixes;
    for (std::size_t at = packet.find(kPdfaIdSchema); at != std::string_view::npos;
         at = packet.find(kPdfaIdSchema, at + 1)) {
        // ... xmlns:PREFIX="http://www.aiim.org/pdfa/ns/id/"
        const std::size_t quote = at - 1;
        if (at == 0 || (packet[quote] != '"' && packet[quote] != '\'')) continue;
        const std::size_t equals = packet.rfind('=', quote);
        const std::size_t colon = packet.rfind("xmlns:", equals);
        if (equals == std::string_view::npos || colon == std::string_view::npos || equals < colon + 6) continue;
        prefixes.emplace_back(packet.substr(colon + 6, equals - colon - 6));
    }
    if (prefixes.empty()) prefixes.emplace_back("pdfaid");
    return prefixes;
}

// The text of property `name` (PREFIX:name) as an element or an attribute.
std::string propertyText(std::string_view packet, const std::string& prefix, std::string_view name) {
    const std::string qualified = prefix + ":" + std::string(name);
    const std::string open = "<" + qualified + ">";
    if (const std::size_t at = packet.find(open); at != std::string_view::npos) {
        const std::size_t end = packet.find("</" + qualified + ">", at);
        if (end != std::string_view::npos) return std::string(packet.substr(at + open.size(), end - at - open.size()));
    }
    for (const char quote : {'"', '\''}) {
        const std::string attribute = qualified + "=" + quote;
        if (const std::size_t at = packet.find(attribute); at != std::string_view::npos) {
            const std::size_t start = at + attribute.size();
            const std::size_t end = packet.find(quote, start);
            if (end != std::string_view::npos) return std::string(packet.substr(start, end - start));
        }
    }
    return {};
}

std::string trimmed(std::string text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t k = 0;
    while (k < text.size() && blank(text[k])) ++k;
    return text.substr(k);
}

// Cuts every PREFIX:x element (with its content) and attribute out of `text`.
void removeProperties(std::string& text, const std::string& prefix) {
    const std::string open = "<" + prefix + ":";
    for (std::size_t at; (at = text.find(open)) != std::string::npos;) {
        const std::size_t nameEnd = text.find_first_of(" \t\r\n/>", at + open.size());
        if (nameEnd == std::string::npos) break;
        const std::string name = text.substr(at + 1, nameEnd - at - 1);
        const std::size_t close = text.find('>', nameEnd);
        if (close == std::string::npos) break;
        std::size_t end = close + 1;
        if (text[close - 1] != '/') {
            const std::size_t closing = text.find("</" + name + ">", close);
            if (closing == std::string::npos) break;
            end = closing + name.size() + 3;
        }
        text.erase(at, end - at);
    }
    for (std::size_t at; (at = text.find(" " + prefix + ":")) != std::string::npos;) {
        const std::size_t equals = text.find('=', at);
        if (equals == std::string::npos || equals + 1 >= text.size()) break;
        const char quote = text[equals + 1];
        const std::size_t end = text.find(quote, equals + 2);
        if ((quote != '"' && quote != '\'') || end == std::string::npos) break;
        text.erase(at, end + 1 - at);
    }
}

// The output intent /GTS_PDFA1's profile components, 0 without one.
std::int64_t intentComponents(PdfReader& reader, const Value& catalog) {
    const Value* intents = catalog.find("OutputIntents");
    Value array;
    if (intents && intents->kind == Value::Kind::Reference) {
        if (!reader.readObject(intents->number, array)) return 0;
        intents = &array;
    }
    if (!intents || intents->kind != Value::Kind::Array) return 0;
    for (const Value& item : intents->items) {
        Value intent = item;
        if (item.kind == Value::Kind::Reference && !reader.readObject(item.number, intent)) continue;
        const Value* s = intent.find("S");
        const Value* profile = intent.find("DestOutputProfile");
        if (!s || !s->isName("GTS_PDFA1") || !profile || profile->kind != Value::Kind::Reference) continue;
        Value stream;
        std::int64_t n = 0;
        if (!reader.readObject(profile->number, stream) || !stream.find("N") ||
            !reader.resolveInteger(*stream.find("N"), n))
            return 0;
        return n;
    }
    return 0;
}

}  // namespace

void claimOf(std::string_view packet, int& part, std::string& conformance) {
    part = 0;
    conformance.clear();
    for (const std::string& prefix : pdfaPrefixes(packet)) {
        const std::string number = trimmed(propertyText(packet, prefix, "part"));
        if (number.size() != 1 || number[0] < '1' || number[0] > '4') continue;
        part = number[0] - '0';
        conformance = trimmed(propertyText(packet, prefix, "conformance"));
        return;
    }
}

ArchiveClaim readArchiveClaim(PdfReader& reader) {
    ArchiveClaim claim;
    Value catalog;
    if (reader.xref().root() == 0 || !reader.readObject(reader.xref().root(), catalog)) return claim;
    const Value* metadata = catalog.find("Metadata");
    if (!metadata || metadata->kind != Value::Kind::Reference) return claim;
    Value stream;
    ObjectExtent extent;
    std::vector<std::uint8_t> packet;
    if (!reader.readObject(metadata->number, stream, &extent) || !extent.hasStream || extent.compressed ||
        !decodeStream(stream, extent.bytes.substr(extent.stream.dataStart, extent.stream.length), kMostPacketBytes,
                      packet))
        return claim;
    claim.metadataNumber = metadata->number;
    claim.packet.assign(packet.begin(), packet.end());
    claimOf(claim.packet, claim.part, claim.conformance);
    claim.intentComponents = intentComponents(reader, catalog);
    return claim;
}

bool claimSurvives(const ArchiveClaim& existing, const ArchiveClaim& incoming) {
    // Device colours of the new pages are meant for their own output intent:
    // the existing one must describe colours of the same kind.
    return existing.part != 0 && incoming.part == existing.part && incoming.conformance == existing.conformance &&
           existing.intentComponents != 0 && incoming.intentComponents == existing.intentComponents;
}

std::string withoutClaim(std::string_view packet) {
    std::string text(packet);
    for (const std::string& prefix : pdfaPrefixes(packet)) removeProperties(text, prefix);
    return text;
}

std::string metadataObjectText(std::string_view packet) {
    std::string out = "<<\r\n/Type /Metadata\r\n/Subtype /XML\r\n/Length " + std::to_string(packet.size()) +
                      "\r\n>>\r\nstream\r\n";
    out += packet;
    out += "\r\nendstream\r\n";
    return out;
}

}  // namespace korvipdc
