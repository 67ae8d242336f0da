// The PDF/A claim of a merge: read from the catalog's metadata as any
// producer writes it, kept only where both parts claim the same level with
// an output intent of the same colours, else taken out of the existing
// file's metadata, which is kept otherwise.
#include "merge/archive_claim.h"
#include "merge/merge.h"
#include "tests/merge/pdf_fixture.h"
#include "tests/merge/recording_writer.h"

#include <gtest/gtest.h>

using namespace korvipdc;
using fixture::PdfBuilder;

namespace {

// The merge's notes as one text ("" without any).
std::string noteOf(const Merge& merge) {
    std::string text;
    for (const std::string& note : merge.notes()) text += note + "\n";
    return text;
}

const std::string kOurs =
    "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
    "<pdfaid:part>2</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n</rdf:Description>\n"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Kept</rdf:li></rdf:Alt></dc:title>\n</rdf:Description>\n";
// Attributes, another prefix and an amendment, as other producers write them.
const std::string kAttributes =
    "<rdf:Description rdf:about=\"\" xmlns:a='http://www.aiim.org/pdfa/ns/id/' a:part='1' a:amd='2005' "
    "a:conformance='A' xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>application/pdf</dc:format>"
    "</rdf:Description>\n";

std::string packetOf(const std::string& descriptions) {
    return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n" +
           descriptions + "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

TEST(ArchiveClaim, ReadAsElementsOrAttributesUnderAnyPrefix) {
    const struct {
        std::string packet;
        int part;
        const char* conformance;
    } cases[] = {
        {packetOf(kOurs), 2, "B"},
        {packetOf(kAttributes), 1, "A"},
        {packetOf("<rdf:Description rdf:about=\"\"/>"), 0, ""},
        {packetOf("<rdf:Description xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"><pdfaid:part>x</pdfaid:part>"
                  "</rdf:Description>"),
         0, ""},
    };
    for (const auto& c : cases) {
        int part = -1;
        std::string conformance = "?";
        claimOf(c.packet, part, conformance);
        EXPECT_EQ(part, c.part) << c.packet;
        EXPECT_EQ(conformance, c.conformance) << c.packet;
        // Taken out, nothing of the schema is left, and everything else is.
        const std::string without = withoutClaim(c.packet);
        claimOf(without, part, conformance);
        EXPECT_EQ(part, 0) << without;
        EXPECT_EQ(without.find(":part"), std::string::npos) << without;
        EXPECT_EQ(without.find(":amd"), std::string::npos) << without;
        EXPECT_EQ(c.packet.find("Kept") != std::string::npos, without.find("Kept") != std::string::npos);
        EXPECT_EQ(c.packet.find("dc:format") != std::string::npos, without.find("dc:format") != std::string::npos);
    }
}

// A one-page document whose catalog (object 1) names metadata 5 with the
// packet and an output intent 6 of a profile 7 with `components` colours.
// `signedForm`: the catalog names a form with a signed field, so that a
// merge writes an update that holds only the objects it changes.
std::string documentClaiming(const std::string& packet, int components, bool signedForm = false) {
    PdfBuilder b;
    b.object(1, std::string("<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R /OutputIntents [6 0 R]") +
                    (signedForm ? " /AcroForm 8 0 R >>" : " >>"));
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << >> >>");
    b.stream(4, "", "0 0 m 10 10 l S");
    b.stream(5, "/Type /Metadata /Subtype /XML", packet);
    b.object(6, "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (x) /DestOutputProfile 7 0 R >>");
    b.stream(7, "/N " + std::to_string(components), "profile");
    if (signedForm) {
        b.object(8, "<< /Fields [9 0 R] /SigFlags 3 >>");
        b.object(9, "<< /FT /Sig /T (signature) /V << /Type /Sig /Contents <00> >> >>");
    }
    b.startxref(b.classicXref(signedForm ? "/Size 10 /Root 1 0 R" : "/Size 8 /Root 1 0 R"));
    return b.text();
}

TEST(Merge, KeepsTheExistingClaimOnlyWhereTheNewPagesClaimTheSame) {
    const std::string existing = documentClaiming(packetOf(kOurs), 3);
    const struct {
        const char* what;
        std::string newDocument;
        const char* note;  // "" when the claim is kept
    } cases[] = {
        {"the same level and colours", documentClaiming(packetOf(kOurs), 3), ""},
        {"no claim", fixture::simpleDocument(1), "the new pages are not PDF/A"},
        {"another level", documentClaiming(packetOf(kAttributes), 3), "the new pages are PDF/A-1a"},
        {"CMYK colours", documentClaiming(packetOf(kOurs), 4), "for an output intent of other colours"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PdfReader incoming, old;
        ASSERT_TRUE(incoming.open(fixture::bytesOf(c.newDocument)) && old.open(fixture::bytesOf(existing)));
        Merge merge(incoming, old, false);
        mergetest::RecordingWriter out;
        ASSERT_TRUE(merge.prepare() && merge.write(out)) << merge.error();
        const std::string& metadata = out.text(5);
        EXPECT_EQ(metadata.find("<pdfaid:part>2</pdfaid:part>") != std::string::npos, !*c.note) << metadata;
        EXPECT_NE(noteOf(merge).find(c.note), std::string::npos) << noteOf(merge);
        EXPECT_EQ(noteOf(merge).empty(), !*c.note);
        // The metadata stays, and the output intent with it.
        EXPECT_NE(metadata.find("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Kept</rdf:li>"), std::string::npos);
        EXPECT_EQ(out.objects.count(6), 1u);
        if (*c.note) {
            EXPECT_NE(metadata.find("/Length " + std::to_string(withoutClaim(packetOf(kOurs)).size())),
                      std::string::npos)
                << metadata;
        }
    }
    // A signed file is updated: its metadata, without the claim, is one of
    // the objects the update holds, and the rest stay as they were.
    {
        PdfReader incoming, old;
        ASSERT_TRUE(incoming.open(fixture::bytesOf(fixture::simpleDocument(1))) &&
                    old.open(fixture::bytesOf(documentClaiming(packetOf(kOurs), 3, true))));
        Merge merge(incoming, old, false);
        mergetest::RecordingWriter out;
        ASSERT_TRUE(merge.prepare() && merge.write(out)) << merge.error();
        ASSERT_EQ(out.objects.count(5), 1u) << "the update lacks the metadata";
        EXPECT_EQ(out.text(5).find("pdfaid:part"), std::string::npos) << out.text(5);
        EXPECT_EQ(out.objects.count(6), 0u);
        EXPECT_NE(noteOf(merge), "");
    }
    // An existing file that claims nothing has nothing taken.
    PdfReader incoming, old;
    ASSERT_TRUE(incoming.open(fixture::bytesOf(fixture::simpleDocument(1))) &&
                old.open(fixture::bytesOf(documentClaiming(packetOf("<rdf:Description rdf:about=\"\"/>\n"), 3))));
    Merge merge(incoming, old, false);
    ASSERT_TRUE(merge.prepare()) << merge.error();
    EXPECT_EQ(noteOf(merge), "");
}

}  // namespace
