// Rich-text labels: the markup's chunk trees and faults, rows and segments at a width, the
// stored layout, key lookups and drawing under the clip.
#include <cstdio>

#include "framework/ostrel/src/common/util/string_manager.h"
#include "tests/framework/framework_fixture.h"
#include "tests/sdk/guilib/guilib_fixture.h"
#include "tests/sdk/guilib/text_support.h"

namespace qmt::test {
namespace {

using gl::GUIText;
using gl::GUITextPtr;

// A default font of 10-pixel characters and spaces, 12 high, noting what it draws.
class RichTextTest : public GuiTest {
protected:
    // The base set-up has to come first, since engine_ is used right after it. The font writes
    // what it draws into drawn_, which the drawing tests read back and clear between cases.
    void SetUp() override {
        GuiTest::SetUp();
        engine_->setDefaultFont(gamelib::DImageFontPtr(new FixedFont(10, 10, 12, &drawn_)));
    }
    // Nothing is parsed here. Markup is parsed at the first measuring or drawing call, so a test
    // can build a label from broken text and guard only getHeight.
    static GUITextPtr Label(const char* text, bool markup = true) {
        GUITextPtr label(new GUIText);
        label->setMarkup(markup);
        label->setText(Str(text));
        return label;
    }
    // The chunk tree of the text (laid out once, so that a parse happens).
    static std::string Parsed(const char* text, bool markup = true) {
        GUITextPtr label = Label(text, markup);
        // The height is thrown away; the call is made for the parse it triggers. At a width of
        // 1000 the short texts have ample room.
        label->getHeight(1000);
        return DumpChunks(*label->getRootChunk());
    }
    // "text@x,y" of every word, laid out at the width.
    static std::string Placed(const GUITextPtr& label, int32_t width) {
        label->getHeight(width);
        std::string out;
        // Chunk positions are relative to the enclosing block, so the walk adds up the offsets on
        // its way down. It is a std::function because the lambda calls itself by name.
        std::function<void(const gl::GUITextChunk&, int32_t, int32_t)> walk = [&](const gl::GUITextChunk& b, int32_t x,
                                                                                   int32_t y) {
            for (int32_t i = 0; i < b.childCount(); ++i) {
                const gl::GUITextChunk& c = *b.childAt(i);
                if (c.kind == gl::GUITextChunk::kBlock) walk(c, x + c.x, y + c.y);
                // Font, alignment and break chunks have no text to report, and a block has already
                // been walked by the line above.
                if (c.kind != gl::GUITextChunk::kWord) continue;
                if (!out.empty()) out += ' ';
                out += Narrow(c.wordText()) + "@" + std::to_string(x + c.x) + "," + std::to_string(y + c.y);
            }
        };
        walk(*label->getRootChunk(), 0, 0);
        return out;
    }
    std::vector<std::string> drawn_;
};

TEST_F(RichTextTest, MarkupTextsGiveTheirChunkTrees) {
    // In the trees, brackets enclose a block and | is a line break. Newlines and runs of spaces
    // separate words, but a tab stays inside its word. Entities are known in all-lower or
    // all-upper case, so &Lt; stays as written, and so does &amp;. Token values are decoded, image
    // and animation sources are not. A closing tag at the root ends the text, which is why B after
    // </x> and the word after </font> are missing.
    struct Case {
        const char* text;
        bool markup;
        const char* tree;
    } cases[] = {
        {"Hello  world", true, "Hello world"},
        {"Hello\nworld", true, "Hello world"},
        {"a\tb", true, "a\tb"},
        {"a&lt;b x&nbsp;y &GT; &Lt; &amp;", true, "a<b x y > &Lt; &amp;"},
        {"Line<br>two", true, "Line | two"},
        {"Line<BR>two", true, "Line | two"},
        {"Line<br/>two", true, "Line two"},
        {"A<p margin-left=5>B</p>C", true, "A [B] C"},
        {"A</x>B", true, "A"},
        {"A<p>B", true, "A [B]"},
        {"<token token=Hi&lt;>", true, "Hi<"},
        {"<img src=logo> <anim src=a&lt;>", true, "logo a&lt;"},
        {"<font face=system size=large bold>Big</font>after", true, "F Big"},
        {"<font bold size=large face=proportional>x", true, "F x"},
        {"<font color=ff0000>x", true, "f x"},
        {"<font face=system face=default>x", true, "f x"},
        {"<font face=Arial>x", true, "x"},
        {"<font token=T face=system>x", true, "T x"},
        {"<align token=T>x", true, "T x"},
        {"<align align=right>R<valign align=vcenter>V<align align=bogus>", true, "a1 R v8 V a0"},
        {"<align align=default>", true, "a0"},
        {"<unknown a=b>x", true, "x"},
        {"<b>", false, "<b>"},
        {"<p word", true, ""},
    };
    for (const Case& c : cases) {
        std::string tree;
        // tree is assigned only if the parse succeeds, so a raising row fails on its code and then
        // shows an empty tree.
        EXPECT_EQ(raisedCode([&] { tree = Parsed(c.text, c.markup); }), 0u) << c.text;
        EXPECT_EQ(tree, c.tree) << c.text;
    }
}

TEST_F(RichTextTest, MarkupFaultsReachTheCallerAndKeepTheChunksSoFar) {
    // The codes follow the kind of mistake: a tag without an end or a name, or an attribute
    // without =, is an index error; a required attribute that is absent is a null pointer; a bad
    // value is a number format error. The colour ff000000 is refused because it does not fit a
    // signed 32-bit integer, whereas ff0000 does.
    struct Case {
        const char* text;
        uint32_t code;
        const char* kept;
    } cases[] = {
        {"A <nope", lang::DStringIndexOutOfBoundsException, "A"},
        {"A <> B", lang::DStringIndexOutOfBoundsException, "A"},
        {"A < B>", lang::DStringIndexOutOfBoundsException, "A"},
        {"A <token> B", lang::DNullPointerException, "A"},
        {"A <align bare> B", lang::DStringIndexOutOfBoundsException, "A"},
        {"A <p margin-top=x>B", lang::DNumberFormatException, "A"},
        {"A <font color=zz>", lang::DNumberFormatException, "A"},
        {"A <font size=huge>", lang::DNumberFormatException, "A"},
        {"A <font color=ff000000>", lang::DNumberFormatException, "A"},
        {"A <img> B", lang::DNullPointerException, "A"},
    };
    for (const Case& c : cases) {
        GUITextPtr label = Label(c.text);
        EXPECT_EQ(raisedCode([&] { label->getHeight(100); }), c.code) << c.text;
        EXPECT_EQ(DumpChunks(*label->getRootChunk()), c.kept) << c.text;
        // The second call must not parse again, or it would raise the same code. It lays out the
        // kept word A as one row of 12. The inner check sits in the guarded call so that a raise
        // is reported as a code.
        EXPECT_EQ(raisedCode([&] { EXPECT_EQ(label->getHeight(100), 12) << "the kept chunks are shown: " << c.text; }), 0u)
            << c.text;
    }
}

TEST_F(RichTextTest, RowsAndSegmentsAtAWidth) {
    // Characters and spaces are 10 wide, rows 12 high. "aa bbb" needs 20+10+30 = 60, so it fits 60
    // and wraps at 59. Align 3 justifies: three words of 20 leave 40 of 100, 20 for each gap,
    // giving x 0, 40 and 80. The last row and a row ended by <br> keep their plain gaps. Align 2
    // centres: (101-50)/2 = 25.
    struct Case {
        const char* text;
        int32_t align, width;
        const char* placed;
        // widest is the natural width before justifying, 80 and not 100 in the fourth row. Where
        // the alignment changes within a row each segment counts alone, so L and RR give 20. An
        // overlong word is not broken and reports its full 120.
        int32_t widest, height;
    } cases[] = {
        {"aa bbb", 0, 60, "aa@0,0 bbb@30,0", 60, 12},
        {"aa bbb", 0, 59, "aa@0,0 bbb@0,12", 30, 24},
        {"xxxxxxxxxxxx", 0, 50, "xxxxxxxxxxxx@0,0", 120, 12},
        {"aa bb cc dd", 3, 100, "aa@0,0 bb@40,0 cc@80,0 dd@0,12", 80, 24},
        {"aa bb<br>cc", 3, 100, "aa@0,0 bb@30,0 cc@0,12", 50, 24},
        {"xxxxx", 2, 101, "xxxxx@25,0", 50, 12},
        {"A<br>", 0, 100, "A@0,0", 10, 12},
        {"A<br><br>", 0, 100, "A@0,0", 10, 24},
        {"<p>A</p>", 0, 100, "A@0,12", 10, 36},
        {"L<align align=right>RR", 0, 100, "L@0,0 RR@80,0", 20, 12},
        {"<font face=system>xxxxxxxxxxxx", 0, 50, "xxxxxxxxxxxx@0,12", 120, 24},
        {"A<align align=center>", 0, 100, "A@0,0", 10, 12},
        {"", 0, 100, "", 0, 0},
    };
    for (const Case& c : cases) {
        GUITextPtr label = Label(c.text);
        label->setAlign(c.align);
        EXPECT_EQ(Placed(label, c.width), c.placed) << c.text << " at " << c.width;
        // The width is the same as in Placed, so this reads the layout just stored.
        EXPECT_EQ(label->measure(c.width), (gl::GUIPoint{c.widest, c.height})) << c.text << " at " << c.width;
    }
}

TEST_F(RichTextTest, AFontChangeInsideABlockEndsWithTheBlock) {
    engine_->setDefaultFont(gamelib::DImageFontPtr(new FixedFont(10, 10, 12)));
    GUITextPtr label = Label("<p><font face=system>a</p>b");
    const gl::GUIFontPtr own(new gl::GUIFont(gamelib::DImageFontPtr(new FixedFont(5, 5, 7))));
    // The label's own font differs from the engine's default, so the two can be told apart by
    // pointer below.
    label->setFont(own);
    label->getHeight(100);
    // Child 0 of the block is the font change and child 1 the word it applies to. The word after
    // the block must be back on the label's font.
    const gl::GUITextChunk& block = *label->getRootChunk()->childAt(0);
    EXPECT_NE(block.childAt(1)->font, own) << "the face maps to the engine's font";
    EXPECT_EQ(label->getRootChunk()->childAt(1)->font, own);
}

// An image font that notes the colour and tint each word is drawn with.
class ColourNotingFont final : public gamelib::DImageFont {
public:
    // The height has to be set here, because load does nothing and rows take their height from the
    // font.
    explicit ColourNotingFont(std::vector<std::string>* seen) : seen_(seen) { height = 12; }
    void load(const lang::DStringPtr&) override {}
    void readExtra(const lang::DPtr<io::DDataInputStream>&) override {}
    void drawString(const DGraphicsPtr& g, const lang::DStringPtr& text, int32_t, int32_t, int32_t) override {
        char colour[16];
        // The colour is read at the moment of drawing, as eight hex digits with the alpha first,
        // so it shows what the label set up for this one word.
        std::snprintf(colour, sizeof colour, "%08x", g->getARGBColor());
        seen_->push_back(Narrow(text) + " " + colour + (g->isImageTint() ? " tint" : ""));
    }
    int32_t stringWidth(const lang::DStringPtr& text) override { return 10 * text->length(); }

private:
    // Not owned; the vector must outlive every draw made with this font.
    std::vector<std::string>* seen_;
};

// The platform has no system font: a system face draws with the default image font, tinted
// opaque with its colour; the graphics' colour and tint are as before afterwards.
TEST_F(RichTextTest, ASystemFaceKeepsItsColour) {
    std::vector<std::string> seen;
    engine_->setDefaultFont(gamelib::DImageFontPtr(new ColourNotingFont(&seen)));
    // Each font tag starts afresh: "own" follows a red face but names no colour, so it is drawn in
    // the graphics' colour without tint. Both fonts write to one list, which therefore also shows
    // the drawing order.
    GUITextPtr label = Label("plain <font face=monospace color=ff0000>red <font face=system>own <font face=default>back");
    label->setFont(gl::GUIFontPtr(new gl::GUIFont(gamelib::DImageFontPtr(new ColourNotingFont(&seen)))));
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    g->setClip(0, 0, 1000, 1000);
    // Setting a colour without alpha makes it opaque, hence ff123456 in the expected words.
    g->setColor(0x123456);
    label->draw(DGraphicsPtr(g), 0, 0, 1000, 1000);
    EXPECT_EQ(seen, (std::vector<std::string>{"plain ff123456", "red ffff0000 tint", "own ff123456", "back ff123456"}));
    EXPECT_EQ(g->getARGBColor(), 0xff123456u);
    EXPECT_FALSE(g->isImageTint());
}

TEST_F(RichTextTest, TenThousandNestedBlocksStopAtTheDepthLimit) {
    std::string text;
    // No block is closed, so each <p> asks for one more level.
    for (int i = 0; i < 10000; ++i) text += "<p>w";
    GUITextPtr label = Label(text.c_str());
    const int32_t height = label->getHeight(100000);
    int depth = 0;
    // Each block holds its word first and the next block last, so following the last child goes
    // down the nesting. At the limit the last child is a word and the loop ends.
    for (const gl::GUITextChunk* c = label->getRootChunk().get(); c->childCount() > 0;) {
        const gl::GUITextChunk* next = c->childAt(c->childCount() - 1);
        if (next->kind != gl::GUITextChunk::kBlock) break;
        c = next, ++depth;
    }
    EXPECT_EQ(depth, gl::GUITextChunk::kMaxBlockDepth);
    EXPECT_GT(height, 0);
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    g->setClip(0, 0, 100000, 100000);
    label->draw(DGraphicsPtr(g), 0, 0, 100000, 100000);
    // Text beyond the limit goes into the deepest block and is not dropped, so the count is one
    // word for each <p>.
    EXPECT_EQ(drawn_.size(), 10000u) << "every word of the deepest block is drawn";
}

TEST_F(RichTextTest, TheLayoutIsStoredForOneWidthAndWordsAreMeasuredOnce) {
    GUITextPtr label = Label("aa bb");
    EXPECT_EQ(label->getHeight(30), 24);
    const gl::GUITextChunk& word = *label->getRootChunk()->childAt(0);
    EXPECT_EQ(word.width, 20);
    // Plants a value no layout would produce. Reading it back at width 30 proves that nothing was
    // recomputed, while width 50 lays out again and overwrites it with 20+10+20 = 50.
    label->widestLine = 777;
    EXPECT_EQ(label->getWidth(30), 777) << "same width: the stored layout stands";
    EXPECT_EQ(label->getWidth(50), 50);
    label->setText(Str("c"));
    // -1 marks that no layout is stored; changing the text must reset it, or the old measures
    // would be returned for the new text.
    EXPECT_EQ(label->layoutWidth, -1);
    EXPECT_EQ(label->measure(50), (gl::GUIPoint{10, 12}));
}

TEST_F(RichTextTest, WithoutAnyFontMeasuringRaisesAndStoresNothing) {
    // SetUp has already given the engine a default font, so a fresh engine is needed to have none,
    // and engine_ must be fetched again after the shutdown.
    GUIEngine::shutdown();
    engine_ = GUIEngine::getInstance();
    GUITextPtr label = Label("word");
    EXPECT_EQ(raisedCode([&] { label->getHeight(100); }), lang::DNullPointerException);
    // Had the failed call stored its width, the retry below would take it for a finished layout.
    EXPECT_EQ(label->layoutWidth, -1);
    engine_->setDefaultFont(gamelib::DImageFontPtr(new FixedFont(10, 10, 12)));
    EXPECT_EQ(label->getHeight(100), 12) << "a new default font reparses and lays out again";
}

TEST_F(RichTextTest, KeysAreLookedUpOnceAStringManagerExists) {
    GUITextPtr label(new GUIText);
    label->setTextKey(Str("GREETING"));
    // Without a string manager the key cannot be resolved, and the label counts as empty instead
    // of raising.
    EXPECT_EQ(label->getHeight(100), 0);
    util::DStringManagerPtr strings(new util::DStringManager(0));
    strings->getTable()->put(lang::DObjectPtr(Str("GREETING")), lang::DObjectPtr(Str("hi there")));
    engine_->setStringManager(strings);
    // The lookup happens at the next measuring call, with no new setTextKey: "hi there" is 8
    // characters of 10.
    EXPECT_EQ(label->getWidth(1000), 80);
    label->setText(Str("x"));
    EXPECT_EQ(label->getWidth(1000), 10) << "a literal text stands until the language changes";
    // setText leaves the key in place. The changed language number makes the label look it up
    // again, replacing the literal.
    engine_->language += 1;
    EXPECT_EQ(label->getWidth(1000), 80);
}

TEST_F(RichTextTest, DrawingAlignsVerticallyCutsRootWordsAndSkipsWordsOutsideTheClip) {
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    // The text is 24 high and drawn from y 7. In 100, align 4 puts it at the bottom, 7+100-24 =
    // 83, and align 8 in the middle, 7+(100-24)/2 = 45. In a height of 10 the spare room is
    // negative and the text stays at 7 instead of moving up.
    struct Case {
        int32_t align, height;
        const char* first;
    } cases[] = {{4, 100, "aa@5,83"}, {8, 100, "aa@5,45"}, {4, 10, "aa@5,7"}, {0, 100, "aa@5,7"}};
    for (const Case& c : cases) {
        drawn_.clear();
        GUITextPtr label = Label("aa<br>bb");
        label->setAlign(c.align);
        label->draw(DGraphicsPtr(g), 5, 7, 100, c.height);
        ASSERT_EQ(drawn_.size(), 2u);
        EXPECT_EQ(drawn_[0], c.first) << c.align << " in " << c.height;
    }
    drawn_.clear();
    // The clip covers y 0 to 10, so the second row at y 12 is skipped. aa is laid out at x 0 but
    // handed to the font at 20, the clip's left edge.
    g->setClip(20, 0, 100, 11);
    Label("aa bb cc dddddddddddd")->draw(DGraphicsPtr(g), 0, 0, 100, 100);
    EXPECT_EQ(drawn_, (std::vector<std::string>{"aa@20,0", "bb@30,0", "cc@60,0"})) << "a b c on row 0; the long word is below";
    drawn_.clear();
    // The narrow clip must go first, since it would hide the block below the first row. Both words
    // are 100 wide in a label of 50 and each is still drawn once.
    g->setClip(0, 0, 640, 480);
    Label("xxxxxxxxxx<p>yyyyyyyyyy</p>")->draw(DGraphicsPtr(g), 0, 0, 50, 100);
    EXPECT_EQ(drawn_.size(), 2u);
}

}  // namespace
}  // namespace qmt::test
