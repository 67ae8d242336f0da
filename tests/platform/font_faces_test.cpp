// The host's one owner of fonts: both ways of asking fontconfig agree, and a
// font file's face is opened once and shared by everyone who asks for it.
#include "platform/host/font_faces.h"

#include <gtest/gtest.h>

namespace {

using platform::FontFaces;
using platform::FontLocation;

TEST(FontFaces, MatchesOnceAndSharesFacesByFileAndNumber) {
    FontFaces& faces = FontFaces::process();
    platform::FontSpec spec;
    spec.faceName = u"Liberation Sans";
    spec.weight = 700;
    const auto bySpec = faces.match(spec);
    const auto byPattern = faces.match(std::string("Liberation Sans:bold"));
    ASSERT_TRUE(bySpec && byPattern);
    EXPECT_EQ(bySpec->file, byPattern->file);
    EXPECT_NE(bySpec->file.find("LiberationSans-Bold"), std::string::npos) << bySpec->file;

    const auto face = faces.open(*bySpec);
    ASSERT_TRUE(face);
    EXPECT_EQ(faces.open(*byPattern), face);
    EXPECT_STREQ(face->use()->family_name, "Liberation Sans");
    const auto head = face->table(0x68656164);  // 'head'
    ASSERT_TRUE(head);
    EXPECT_EQ(head->size(), 54u);

    // Another font of a collection is another face; a file FreeType cannot read is none.
    const auto cjk = faces.match(std::string("AR PL UMing CN"));
    ASSERT_TRUE(cjk);
    const auto first = faces.open({cjk->file, 0}), second = faces.open({cjk->file, 1});
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->use()->face_index, 1);
    EXPECT_EQ(faces.open({"/nonexistent/font.ttf", 0}), nullptr);
}

TEST(FontFaces, KeptMatchesAnswerEachDescriptionAsFontconfigDid) {
    FontFaces& faces = FontFaces::process();
    const struct {
        const char16_t* face;
        LONG weight;
        bool italic;
        BYTE charSet;
        const char* file;
    } cases[] = {
        {u"Liberation Serif", 400, false, 0, "LiberationSerif-Regular"},
        {u"Liberation Serif", 700, false, 0, "LiberationSerif-Bold"},
        {u"Liberation Serif", 400, true, 0, "LiberationSerif-Italic"},
        {u"@Liberation Serif", 0, false, 0, "LiberationSerif-Regular"},  // vertical form, default weight
        {u"Liberation Mono", 700, true, 0, "LiberationMono-BoldItalic"},
    };
    // Twice round, so that the second answers come from what was kept.
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            platform::FontSpec spec;
            spec.faceName = c.face;
            spec.weight = c.weight;
            spec.italic = c.italic;
            spec.charSet = c.charSet;
            const auto found = faces.match(spec);
            ASSERT_TRUE(found);
            EXPECT_NE(found->file.find(c.file), std::string::npos) << round << ": " << found->file;
        }
}

}  // namespace
