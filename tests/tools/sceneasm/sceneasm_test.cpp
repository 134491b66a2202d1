/*
 * Checks the scene assembler in both directions. Assemble turns source text into a SceneImage,
 * WriteSceneFile turns that into bytes, and ReadSceneFile and Disassemble lead back to text. Round
 * trips compare files and text, while other tests pin down exact words, bytes and error messages.
 * Two helpers do the assembling and writing, and report a failure without stopping the test.
 */
#include <gtest/gtest.h>

#include "game/scene/file/scene_file_format.h"
#include "game/scene/words/scene_words.h"
#include "game/scene/words/world_kinds.h"
#include "tools/sceneasm/sceneasm.h"

namespace {

using sceneasm::SceneImage;

// Problems in the source show up here with the assembler's message. The image is returned even
// then, so later checks in the same test may fail as a consequence.
SceneImage Assembled(const std::string& source) {
    SceneImage image;
    std::string error;
    EXPECT_TRUE(sceneasm::Assemble(source, image, error)) << error;
    return image;
}

std::vector<uint8_t> FileOf(const SceneImage& image) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(sceneasm::WriteSceneFile(image, bytes, error)) << error;
    return bytes;
}

// Image -> file -> image -> text -> image -> file: the same file at both ends.
void ExpectRoundTrip(const SceneImage& image) {
    // The first file is the reference. Comparing files rather than images means that whatever the
    // file does not store cannot upset the comparison.
    const std::vector<uint8_t> bytes = FileOf(image);
    SceneImage read;
    std::string error;
    ASSERT_TRUE(sceneasm::ReadSceneFile(bytes.data(), bytes.size(), read, error)) << error;
    const std::string text = sceneasm::Disassemble(read);
    SceneImage again;
    ASSERT_TRUE(sceneasm::Assemble(text, again, error)) << error << "\n" << text.substr(0, 2000);
    EXPECT_EQ(FileOf(again), bytes);
    // The text must be stable too: disassembling what was assembled from it gives the same text
    // again.
    EXPECT_EQ(sceneasm::Disassemble(again), text);
}

// This source is only assembled, never played, so it needs to be valid but not sensible. It is a
// raw string, so escapes such as \n, \{ and \x7F reach the assembler as typed and are resolved
// there. It mixes short and long constants, operands, labels used before they are defined, text
// codes, table entries and table code.
const char* const kEveryClass = R"(
.header "TEST"
.count 40
.table 2 always
.table 3 kind -2
.table 4 kind 0
.table 5 word 0xFFF9
.table 9 code @shared
.scene 1
top:
    picture "feast" short_text $PlayerClan placement 3
    text "{$PlayerClan} met {$Opponent:56}; {He} said {his} {man} saw {him}. {His} {he}\n{alt 3}red/green/blue{/alt} \"quoted\" \{ \x7F"
    $Difficulty = #-2048 + #2047 * #2048 / #2.5 - #-2.5 d #1e6
    $33 += ( #1 and $257 ) or #0 vs #3 modifier #2
    $12:94 = $Tutorial == $0:9 != #4 < #5 > #6 <= #7 >= #8
    word 0x2005 word 0x7FFF op 0x6A0 op 0x812 0x1234
    queue_scene 757 #0.5
    queue_raid ( $33 #100 #1 )
    response 0 @yes "Yes"
    response 15 @no $178
    response_off 3 response_on 15
    advice 1 2 3 4 5 6 7 8 "advice text"
    advice_new compose_advice scene_flag hold_scene reset
    foreach @body $20 $210
    branch @yes 0xFFFF
    goto @top
yes: call @body
no:  finish end
body: const 5 0 0 const 0 0 0x8000 zero one negate $5 not $6 count $7
    min ( #1 #2 ) max ( #1 #2 ) year random_member $210 random_subset ( $210 #2 ) truncate #2.75
    text_value "plain" saga "saga" text_saga "both"
    end
later: .string "stored where written"
.scene 40
    end
.tablecode
shared: $Tutorial end
.eligible 7
    $Victories >= #16 end
)";

TEST(SceneAssembler, EveryClassRoundTripsThroughTheFileAndTheText) {
    ExpectRoundTrip(Assembled(kEveryClass));
}

TEST(SceneAssembler, ArbitraryWordsRoundTrip) {
    // Whatever a file holds, its text assembles back to the same file.
    SceneImage image;
    image.sceneCount = 3;
    // The loop stops before 0xFFFF, giving 65535 words, the most that a scene's 16-bit length can
    // state.
    for (uint32_t w = 0; w < 0xFFFF; ++w) image.scenes[1].push_back(static_cast<uint16_t>(w));
    // The multiplier is odd, so the low 16 bits do not repeat within these 5000 words. They come
    // in scattered order, for example 15470 for w = 2, which puts unlikely words behind opcodes
    // that expect operands.
    for (uint32_t w = 0; w < 5000; ++w) image.scenes[2].push_back(static_cast<uint16_t>(w * 40503u));
    // With three scenes the first three words are the table's entries, and the other five lie
    // behind them.
    image.table = {0x0003, 0xFFF7, 0x0001, 0x0220, 0x0005, 0x0404, 0x0003, 0x0009};
    ExpectRoundTrip(image);
}

TEST(SceneAssembler, WordsAreEncodedAsTheInterpreterReadsThem) {
    const SceneImage image = Assembled(R"(
.count 4
.scene 2
    #-2048 #2047 #2048 #-2.5 #70000.25
    $PlayerClan $4095 $0:9 $Opponent:127
    response 3 @end "hi"
    branch @end 0xFFFF
end: end
)");
    // Labels and texts are word positions within the scene. The final end is word 24, and the
    // string follows the code at 25 as a byte count and packed characters, low byte first.
    const std::vector<uint16_t> expected = {
        0x1800, 0x17FF, 0x608, 0x0800, 0x0000, 0x0000, 0x608, 0xFFFE, 0xFFFF, 0x8000,
        0x608,  0x1170, 0x0001, 0x4000, 0x4022, 0x4FFF, 0x8900, 0xFF21,
        0x223,  24,     25,     0x404,  24,     0xFFFF, 0x400, 2, 'h' | 'i' << 8,
    };
    EXPECT_EQ(image.scenes.at(2), expected);
    // A scene without a .table line gets the entry 0xFFFE.
    EXPECT_EQ(image.table, (std::vector<uint16_t>{0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE}));
}

TEST(SceneAssembler, ATableKindMayBeNamed) {
    // The lists' names give the markers that their numbers give.
    const SceneImage image = Assembled(R"(
.count 8
.table 1 kind News
.table 2 kind MythJourney
.table 3 kind Exploration
.table 4 kind NewsBare
.table 5 kind NewsNoClose
.table 6 kind AtOnce
.table 7 kind OtherMarker
)");
    // The entry for scene n is at index n - 1. Scene 8 has no .table line and shows the default at
    // the end.
    EXPECT_EQ(image.table,
              (std::vector<uint16_t>{0xFFF0, 0xFFF1, 0xFFF2, 0xFFF3, 0xFFF4, 0xFFF5, 0xFFF6, 0xFFFE}));
    const int kinds[] = {wymr::kSceneKindNews,     wymr::kSceneKindMythJourney, wymr::kMissionExploration,
                         wymr::kSceneKindNewsBare, wymr::kSceneKindNewsNoClose, wymr::kSceneKindAtOnce,
                         wymr::kSceneKindOtherMarker};
    for (int n = 0; n < 7; ++n) EXPECT_EQ(wymr::SceneKindOfMarker(image.table[n]), kinds[n]) << n;
}

// In a text an operand follows the byte 1 with its high byte first, so $0:58, the word 0xBA00,
// becomes BA 00. The end of the alternatives is the byte 2 again, without a count.
TEST(SceneAssembler, TextCodesBecomeControlBytes) {
    const SceneImage image = Assembled(".count 1\n.scene 1\n.string \"{$34}{$0:58}{alt 2}a/b{/alt}{His}{his}{He}{he}{man}{him}\\x00\"");
    std::string bytes;
    const std::vector<uint16_t>& words = image.scenes.at(1);
    // The first word is the length in bytes. Byte k sits in word 1 + k / 2, in the low half when k
    // is even.
    for (int k = 0; k < words[0]; ++k) bytes += static_cast<char>(k % 2 ? words[1 + k / 2] >> 8 : words[1 + k / 2] & 0xFF);
    // The literal is split because the escape \x02 would otherwise take the following a as another
    // hex digit. The length is given since the text contains zero bytes.
    EXPECT_EQ(bytes, std::string("\x01\x40\x22\x01\xBA\x00\x02\x02" "a/b\x02\x03\x04\x05\x06\x07\x08\x00", 19));
}

// The table starts at 16, after the 8-byte header and two 4-byte scene offsets. Its count and two
// entries take 6 bytes, so the empty record is at 22 and scene 2 at 24. Scene records begin with
// their length in words.
TEST(SceneAssembler, WriterLaysOutTheFileForTheLoader) {
    SceneImage image = Assembled(".count 2\n.table 1 always\n.scene 2\n end\n");
    const std::vector<uint8_t> bytes = FileOf(image);
    const std::vector<uint8_t> expected = {
        'W', 'S', 'C', '1', 2, 0, 16, 0,  // header, count, table offset
        22, 0, 0, 0, 24, 0, 0, 0,          // scene 1 shares the empty record, scene 2
        2, 0, 0xFF, 0xFF, 0xFE, 0xFF,      // the table
        0, 0,                              // the empty record
        1, 0, 0x00, 0x04,                  // scene 2: end
        'W', 'S', 'C', 'K', 0x55, 0xF7, 0x0D, 0xC4,  // the check: the CRC-32 of the bytes before it
    };
    EXPECT_EQ(bytes, expected);
}

// A scene marked a pure choice keeps the mark in the image and its text, and writes no word.
TEST(SceneAssembler, APureChoiceIsMarkedInTheImageOnly) {
    // The mark has to survive disassembly, because text is the only form besides the image that
    // carries it.
    const SceneImage marked = Assembled(".scene 3\n.pure_choice\n response 1 @a \"A\" end\na: end\n.scene 4\n end\n");
    EXPECT_EQ(marked.pureChoices, (std::set<int>{3}));
    const SceneImage plain = Assembled(".scene 3\n response 1 @a \"A\" end\na: end\n.scene 4\n end\n");
    EXPECT_EQ(FileOf(marked), FileOf(plain));
    const std::string text = sceneasm::Disassemble(marked);
    EXPECT_NE(text.find(".scene 3\n.pure_choice\n"), std::string::npos) << text;
    EXPECT_EQ(Assembled(text).pureChoices, marked.pureChoices);
}

// A constant of -0.5 is refused because its whole part is 0, which cannot keep the sign. Plain
// operands end at 4095, and one with an index takes a number up to 255. Raid is a known kind
// without a marker, whereas Newsy is no kind at all, hence the different messages. The scene above
// the count is reported without a line.
TEST(SceneAssembler, ErrorsNameTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {".scene 1\n goto @nowhere", "line 2: unknown label nowhere"},
        {".scene 1\n frobnicate", "line 2: unknown word frobnicate"},
        {".scene 1\n #-0.5", "line 2: literal #-0.5: a constant between -1 and 0 cannot be stored"},
        {".scene 1\n #abc", "line 2: bad literal #abc"},
        {".scene 1\n text \"open", "line 2: unterminated string"},
        {".scene 1\n text \"{bogus}\"", "line 2: unknown text code {bogus}"},
        {".scene 1\n x: x:", "line 2: label x defined twice"},
        {".scene 1\n response 16 @x", "line 2: response needs a number 0..15"},
        {".scene 1\n $5000", "line 2: bad operand $5000"},
        {".scene 1\n $300:4", "line 2: bad operand $300:4"},
        {" end", "line 1: code before the first .scene or .tablecode"},
        {".count 10\n.scene 11\n end", "scene 11 lies above the scene count 10"},
        {".count 10\n.table 12 always", "line 2: scene 12 lies above the scene count"},
        {".scene 1\n.scene 1", "line 2: scene 1 defined twice"},
        {".table 1 kind 5", "line 1: no marker gives kind 5"},
        {".table 1 kind Raid", "line 1: no marker gives kind Raid"},
        {".table 1 kind Newsy", "line 1: .table 1: bad entry"},
        {".frob", "line 1: unknown directive .frob"},
        {".pure_choice", "line 1: .pure_choice outside a scene"},
        {".tablecode\n.pure_choice", "line 2: .pure_choice outside a scene"},
    };
    for (auto [source, message] : cases) {
        SceneImage image;
        std::string error;
        EXPECT_FALSE(sceneasm::Assemble(source, image, error)) << source;
        EXPECT_EQ(error, message) << source;
    }
    SceneImage big;
    // The offsets alone take 4 * 9000 = 36000 bytes, which pushes the table past the reach of its
    // position.
    big.sceneCount = 9000;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(sceneasm::WriteSceneFile(big, bytes, error));
    EXPECT_NE(error.find("first 32767 bytes"), std::string::npos);
}

}  // namespace

// Every opcode of the list, with operands of its forms, is written and read by its word.
TEST(SceneAssembler, EveryNamedOpcodeRoundTripsByItsMnemonic) {
    // The source is built from the opcode list itself, so an opcode added there is covered here
    // without further work.
    std::string source = ".count 4\n.scene 1\n";
    int opcodes = 0;
    for (const wymr::SceneOpcodeInfo& op : wymr::SceneOpcodes()) {
        for (int w = op.first; w <= op.last; ++w, ++opcodes) {
            source += "    " + std::string(op.mnemonic);
            // A mnemonic that stands for a range of words takes the distance from the first word
            // as its number.
            if (op.first != op.last) source += " " + std::to_string(w - op.first);
            for (const char* f = op.operands; *f; ++f)
                source += *f == 'w' ? " 7" : *f == 'l' ? " @last" : *f == 'o' ? " $20" : " \"s\"";
            source += "\n";
        }
    }
    source += "last: end\n";
    const SceneImage image = Assembled(source);
    ExpectRoundTrip(image);
    const std::string text = sceneasm::Disassemble(image);
    // The form op 0x is how a word without a name is written, so finding it means that some listed
    // word was not read back by its mnemonic.
    EXPECT_EQ(text.find("op 0x"), std::string::npos) << text;
    int builtins = 0;
    for (int w = 0; w < 0x1000; ++w) builtins += wymr::IsSceneBuiltinOpcode(static_cast<uint16_t>(w));
    // A fixed count makes a built-in that is lost or added by accident visible. It has to be
    // changed together with the list.
    EXPECT_EQ(builtins, 325);
    EXPECT_GT(opcodes, builtins);
}
