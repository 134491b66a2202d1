// The value syntaxes and word tables of layout files, element by element.
#include "tests/sdk/guilib/loader_support.h"

namespace qmt::test {
namespace {

using Reader = int32_t (*)(const DXMLNodePtr&);

// One element, the reader to run on it and the outcome. A row expects either a value or an
// exception code, so want is only a filler where raised is not 0.
struct IntCase {
    const char* xml;
    Reader read;
    int32_t want;
    uint32_t raised;
};

TEST_F(LoaderTest, NumbersAndWordsReadAsTheirTablesSay) {
    // Hex needs a lower-case 0x with digits after it. Flag lists are split at | without trimming,
    // so the piece with a leading space matches no word and 0x6 becomes 0x4. Unknown flag words
    // are skipped, while an unknown layer or fit word raises. The word default gives -1 only when
    // it stands alone; beside GUI_STATE_FOCUSED it adds nothing and 0x4 is left.
    const IntCase cases[] = {
        {"<v>42</v>", GUILoader::readInt, 42, 0},
        {"<v>-7</v>", GUILoader::readInt, -7, 0},
        {"<v>0x1F</v>", GUILoader::readInt, 0x1F, 0},
        {"<v>0X10</v>", GUILoader::readInt, 0, lang::DNumberFormatException},
        {"<v>0x</v>", GUILoader::readInt, 0, lang::DNumberFormatException},
        {"<v>true</v>", GUILoader::readInt, 0, lang::DNumberFormatException},
        {"<v></v>", GUILoader::readInt, 0, lang::DNullPointerException},
        {"<v><x/></v>", GUILoader::readInt, 0, lang::DIllegalArgumentException},
        {"<v>GUI_STATE_FOCUSED|GUI_STATE_ENABLED</v>", GUILoader::parseStateFlags, 0x6, 0},
        {"<v>GUI_STATE_FOCUSED| GUI_STATE_ENABLED</v>", GUILoader::parseStateFlags, 0x4, 0},
        {"<v>GUI_STATE_USER9|GUI_STATE_USER1</v>", GUILoader::parseStateFlags, 0x8080, 0},
        {"<v>GUI_STATE_TRANSITION</v>", GUILoader::parseStateFlags, int32_t(0x80000000u), 0},
        {"<v>default</v>", GUILoader::parseStateFlags, -1, 0},
        {"<v>GUI_STATE_NONE</v>", GUILoader::parseStateFlags, 0, 0},
        {"<v>default|GUI_STATE_FOCUSED</v>", GUILoader::parseStateFlags, 0x4, 0},
        {"<v>nothing|known</v>", GUILoader::parseStateFlags, 0, 0},
        {"<v>wxALL|wxEXPAND|wxALIGN_CENTER_HORIZONTAL</v>", GUILoader::parseSizerFlags, 0x1F02, 0},
        {"<v>wxALIGN_LEFT|wxALIGN_TOP|wxSHAPED|wxALIGN_BOTTOM</v>", GUILoader::parseSizerFlags, 0x2004, 0},
        {"<v>GUI_LAYER_SCREEN_TOP</v>", GUILoader::parseLayer, 2, 0},
        {"<v>gui_layer_normal</v>", GUILoader::parseLayer, 0, lang::DIllegalStateException},
        {"<v>fit_horz</v>", GUILoader::parseParentFit, 2, 0},
        {"<v>both</v>", GUILoader::parseParentFit, 0, lang::DIllegalStateException},
    };
    for (const IntCase& c : cases) {
        int32_t got = 0;
        // The element is built inside the guarded call, so a code raised by the XML parser would
        // be compared too.
        EXPECT_EQ(raisedCode([&] { got = c.read(XmlElement(c.xml)); }), c.raised) << c.xml;
        if (!c.raised) {
            EXPECT_EQ(got, c.want) << c.xml;
        }
    }
}

TEST_F(LoaderTest, EventAndPartWordsAreExact) {
    EXPECT_EQ(GUILoader::spotEventFor(Str("GUI_SPOT_STATE_CHANGED_OFF")), 52);
    EXPECT_EQ(GUILoader::spotEventFor(Str("GUI_SPOT_SLIDER_VALUE_CHANGED")), 256);
    // The lookup is case-sensitive and answers -1 for a word it does not know, where parseLayer
    // raises.
    EXPECT_EQ(GUILoader::spotEventFor(Str("gui_spot_click")), -1);
    EXPECT_EQ(GUILoader::skinPartFor(Str("GUI_ANIM_WINDOWBACKGROUND")), 9);
    EXPECT_EQ(GUILoader::sliderPartFor(Str("GUI_ANIM_SLIDER_MARKER")), 0x102);
}

struct PointCase {
    const char* xml;
    // True runs parseSize, false parsePoint.
    bool size;
    gl::GUIPoint want;
    uint32_t raised;
};

TEST_F(LoaderTest, PointsAndSizesTakeTwoNumbersOrScreenShares) {
    display_->setCurrent(microedition::lcdui::DDisplayablePtr(new GuiCanvas(480, 800)));
    // An s after the second number turns both into percentages of the screen: 40,10s on 480x800
    // gives 480*40/100 = 192 and 800*10/100 = 80. An s on the first number is refused, and 100,50
    // without one stays in pixels. Shares too large for 32 bits stop at the integer limits. A
    // wrong count of pieces and a malformed piece raise different codes: "1," has two pieces, the
    // second one empty.
    const PointCase cases[] = {
        {"<v>0x10,-5</v>", false, {16, -5}, 0},
        {"<v>0X10,-5</v>", false, {}, lang::DNumberFormatException},
        {"<v>1,2,3</v>", false, {}, lang::DIllegalStateException},
        {"<v>1</v>", false, {}, lang::DIllegalStateException},
        {"<v>1,</v>", false, {}, lang::DNumberFormatException},
        {"<v>40,10s</v>", true, {192, 80}, 0},
        {"<v>40s,10s</v>", true, {}, lang::DNumberFormatException},
        {"<v>10, 5</v>", true, {}, lang::DNumberFormatException},
        {"<v>100,50</v>", true, {100, 50}, 0},
        {"<v>2147483647,-2147483647s</v>", true, {2147483647, -2147483647 - 1}, 0},
    };
    for (const PointCase& c : cases) {
        gl::GUIPoint got;
        // Built outside the guarded call, so the code compared below comes from the reader alone.
        const DXMLNodePtr e = XmlElement(c.xml);
        EXPECT_EQ(raisedCode([&] { got = c.size ? GUILoader::parseSize(e) : GUILoader::parsePoint(e); }), c.raised)
            << c.xml;
        if (!c.raised) {
            EXPECT_EQ(got, c.want) << c.xml;
        }
    }
    // The screen size is read at each call: the old canvas would give 158,264. The share must also
    // come out as exactly 33, which a product truncated from just below it would miss.
    display_->setCurrent(microedition::lcdui::DDisplayablePtr(new GuiCanvas(100, 100)));
    EXPECT_EQ(GUILoader::parseSize(XmlElement("<v>33,33s</v>")), (gl::GUIPoint{33, 33}));
}

TEST_F(LoaderTest, NumberListsKeepEmptyPiecesAsErrors) {
    const lang::DintArrayPtr list = GUILoader::readIntList(XmlElement("<v>0,2,0x3</v>"));
    ASSERT_EQ(list->length(), 3);
    EXPECT_EQ(list[2], 3);
    // The empty middle piece must raise; dropping it would quietly shift the later numbers down by
    // one index.
    EXPECT_EQ(raisedCode([] { GUILoader::readIntList(XmlElement("<v>1,,2</v>")); }), lang::DNumberFormatException);
}

TEST_F(LoaderTest, SizeFlagsAddToTheWidgetsAndFullscreenStartsAgain) {
    // Words are applied from left to right. fit_back adds 0x1 to the 0x2 already there, and an
    // unknown word is skipped. In the last row fullscreen discards the earlier 0x8 and the word
    // before it, so only 0x10 remains, and the bounds become the whole 240x320 screen.
    struct Case {
        const char* xml;
        int32_t before, after;
        gl::GUIRect bounds;
    } cases[] = {
        {"<v>fit_back</v>", 0x2, 0x3, {0, 0, 5, 5}},
        {"<v>fit_back|no_such</v>", 0, 0x1, {0, 0, 5, 5}},
        {"<v>fit_text_vert|fullscreen|fit_content_vert</v>", 0x8, 0x10, {0, 0, 240, 320}},
    };
    for (const Case& c : cases) {
        // Each row needs its own widget, because the call may change both flags and bounds.
        const GUIWidgetPtr w = Make(1, 0, 0, 5, 5);
        w->sizeFlags = c.before;
        GUILoader::applySizeFlags(XmlElement(c.xml), w);
        EXPECT_EQ(w->sizeFlags, c.after) << c.xml;
        EXPECT_EQ(w->rect, c.bounds) << c.xml;
    }
}

TEST_F(LoaderTest, TouchFlagsOnlySetAndEachAllowDragChainsADragScroll) {
    const GUIWidgetPtr w = Make(1, 0, 0, 5, 5);
    // allow_drag stands twice on purpose: the flag is merely set again, but each occurrence
    // appends another action to the drag event.
    GUILoader::applyTouchFlags(XmlElement("<v>transp_for_drag|allow_drag|allow_drag|touch_when_drag</v>"), w);
    EXPECT_FALSE(w->transpForClicks);
    EXPECT_TRUE(w->transpForDrag && w->allowDrag && w->touchWhenDrag);
    const GUIActionPtr first = w->getAction(gl::GUISpotEvent::GUI_SPOT_DRAG);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->type, gl::GUIActionType::GUI_ACTION_DRAG_SCROLL);
    ASSERT_FALSE(first->next.isNull());
    // The chain ends after two actions, one for each allow_drag.
    EXPECT_TRUE(first->next->next.isNull());
}

}  // namespace
}  // namespace qmt::test
