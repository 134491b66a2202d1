// The sample's own rules of the scene check: answers that change nothing, families of
// operations no scene uses, reader pages that are missing and texts the fonts cannot draw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tools/sceneasm/sceneasm.h"
#include "tools/scenecheck/sample_rules.h"

namespace {

namespace fs = std::filesystem;

// Failures are reported by EXPECT and the image is still returned, because ASSERT needs a function
// without a result.
sceneasm::SceneImage Assembled(const std::string& source) {
    sceneasm::SceneImage image;
    std::string error;
    EXPECT_TRUE(sceneasm::Assemble(source, image, error)) << error;
    return image;
}

// One changing path is enough. "Think about it" reaches a change through only one side of its
// branch and a goto, and "Ask more" through a later answer and a call. A saga line or a write to
// $1400 does not count as a change, while a write to $0:9 does. The follow-up answer "No" leads to
// the same words as "Only talk" but is not listed. Scene 6 is left out because it is marked.
TEST(SampleRules, AnAnswerThatChangesNothingIsNamedWhereverItsCodeLeads) {
    const sceneasm::SceneImage image = Assembled(R"(
.scene 5
    text "A guest."
    response 1 @cows "Give cows"
    response 2 @maybe "Think about it"
    response 3 @words "Only talk"
    response 4 @scratch "Note it down"
    response 5 @more "Ask more"
    response 6 @read "Ask whether scene 1566 was played"
    end
cows: $0:9 += #1 text "Given." end
maybe: $33 > #2 branch @yes @no
yes: goto @give
no: text "Nothing." end
give: $0:26 -= #5 end
words: text "Words." saga "Talked." end
scratch: $1400 = #3 text "Noted." end
more: text "More?"
    response 1 @more2 "Yes"
    response 2 @words "No"
    end
more2: call @give end
read: scene_played 1566 end
.scene 6
.pure_choice
    text "A choice."
    response 1 @a "Left"
    response 2 @a "Right"
    end
a: text "Chosen." end
)");
    // A raw operand (1566, the word of a built-in that changes the game) is not read as a word.
    EXPECT_EQ(scenecheck::UnchangingAnswers(image),
              (std::vector<std::string>{
                  "scene 5: the answer \"Only talk\" changes nothing (mark the scene .pure_choice when it is only the "
                  "player's choice)",
                  "scene 5: the answer \"Note it down\" changes nothing (mark the scene .pure_choice when it is only the "
                  "player's choice)",
                  "scene 5: the answer \"Ask whether scene 1566 was played\" changes nothing (mark the scene .pure_choice "
                  "when it is only the player's choice)",
              }));
}

// The code under .eligible counts as well: the calendar family is used nowhere else in this
// source.
TEST(SampleRules, TheFamiliesNoCodeUsesAreNamed) {
    const std::vector<std::string> unused = scenecheck::UnusedFamilies(Assembled(R"(
.scene 5
    text "A guest." response 1 @a "Fight" end
a: rating_combat vs #3 end
.eligible 5
    is_season2 end
)"));
    // The list is searched for chosen names rather than compared whole, so other unused families
    // may appear in it.
    for (const char* used : {"statements", "control", "contests", "calendar"})
        EXPECT_EQ(std::count(unused.begin(), unused.end(), used), 0) << used;
    for (const char* missing : {"values", "persons", "map", "treasures"})
        EXPECT_EQ(std::count(unused.begin(), unused.end(), missing), 1) << missing;
}

class ReaderPages : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test runs at the same time from sharing a directory.
        data = fs::temp_directory_path() / ("sample_rules_" + std::to_string(::getpid()));
        fs::create_directories(data / "WyMr" / "Text");
        fs::create_directories(data / "WyMr" / "Manual");
        fs::create_directories(data / "WyMr" / "textures" / "Lore");
    }
    void TearDown() override { fs::remove_all(data); }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the check reads it. Writing to the same path again replaces the earlier text.
    void Put(const std::string& path, const std::string& text) { std::ofstream(data / path) << text; }
    fs::path data;
};

// The page named in the comment must not be asked for. Dawn, of the kind Myth, has a mini, a full
// and a secret page, with and without _ni, which makes six files. Law, of the kind Culture, needs
// a single page, and toc is looked for in the Manual directory.
TEST_F(ReaderPages, EveryPageAChapterOpensMustBeThereWithItsText) {
    const std::string list = "// a comment READER_PAGE(Not, Myth)\nREADER_PAGE(Dawn, Myth)\nREADER_PAGE(Law, Culture)\n"
                             "READER_PAGE(Map, CultureMap)\nREADER_PAGE(toc, Manual)\n";
    for (const char* kind : {"_mini", "_full", "_secret"})
        for (const char* layout : {"", "_ni"}) Put(std::string("WyMr/Text/Dawn") + kind + layout + ".html", "<p>Dawn</p>");
    // This overwrites one of the six pages with markup around a space. The file exists, yet it
    // must be reported, since a reader would see nothing.
    Put("WyMr/Text/Dawn_full_ni.html", "<html><p> </p></html>");
    Put("WyMr/textures/Lore/Dawn.jpg", "jpg");
    Put("WyMr/textures/Lore/LorePortrait.png", "png");
    Put("WyMr/textures/Lore/background-map.png", "png");
    Put("WyMr/Manual/toc.html", "<p>Contents</p>");
    // Paths are given relative to the data directory, and an empty page carries its reason in
    // brackets.
    EXPECT_EQ(scenecheck::MissingReaderPages(list, data.string()),
              (std::vector<std::string>{"WyMr/Text/Dawn_full_ni.html (it shows no text)", "WyMr/Text/Law.html",
                                        "WyMr/textures/Lore/LoreBackground.jpg",
                                        "WyMr/textures/Lore/background-map1024.png"}));
}

// A character counts as drawable only when it is in both fonts: 0xE9 is, while 0xA9 is only in the
// first and 0x17F only in the second. The line break is accepted although neither range holds it,
// and the commented font line adds no third font.
TEST(SampleRules, TextsMustBeUtf8InTheFontsCharacters) {
    const std::set<uint32_t> drawable = scenecheck::DrawableCharacters(
        {"font A x.ttf points 8 chars 32-126,0xA0-0xFF\n", "font B y.ttf points 9 chars 32-126,0xC0-0x17F\n# font C\n"});
    EXPECT_TRUE(drawable.count('a') && drawable.count(0xE9) && drawable.count('\n'));
    EXPECT_FALSE(drawable.count(0xA9)) << "only one font has it";
    EXPECT_FALSE(drawable.count(0x17F));
    EXPECT_EQ(scenecheck::UndrawableText("counsel.txt", "Caf\xC3\xA9 is fine.\n\xE2\x80\x9CQuoted\xE2\x80\x9D\n\xFFx", drawable),
              (std::vector<std::string>{
                  "counsel.txt:2: U+201C \"\xE2\x80\x9C\", which the fonts do not have",
                  "counsel.txt:2: U+201D \"\xE2\x80\x9D\", which the fonts do not have",
                  "counsel.txt:3: a byte that is no UTF-8 (0xFF)",
              }));
    // The name decides how the text is read. In the .html file &amp; and &#39; are known and
    // &mdash; is not. In the .txt file the same &mdash; is just plain characters that the fonts
    // have.
    EXPECT_EQ(scenecheck::UndrawableText("Text/Law.html", "<p>A &amp; B &mdash; C&#39;s</p>", drawable),
              (std::vector<std::string>{"Text/Law.html:1: an entity the readers do not know: &mdash; "}));
    EXPECT_TRUE(scenecheck::UndrawableText("counsel.txt", "A &mdash; B", drawable).empty()) << "entities are a page's";
}

}  // namespace
