// The rich-text markup of labels: a text parsed into a tree of chunks (blocks holding
// words, line breaks, alignment and font changes). Separators are the space, the newline
// and, with markup on, "<"; tag and attribute names are case-insensitive, values are never
// quoted, and any closing tag ends the block that is open. A tag with no ">" after it ends
// the text.
#pragma once

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/guilib/gui_font.h"

namespace qmt::guilib {

class GUITextChunk;
using GUITextChunkPtr = lang::DPtr<GUITextChunk>;

class GUITextChunk final : public lang::DObject {
public:
    enum Kind : int32_t {
        kBlock = 0,
        kAlign = 1,
        kVAlign = 2,
        kWord = 3,
        kAnimation = 4,
        kImage = 5,
        kLineBreak = 8,
        kFontChange = 9,
    };
    // Blocks nest at most this deep; a deeper "p" is ignored and its words join the block
    // that is open, so that server texts cannot exhaust the stack of the parse, the layout
    // or the drawing.
    static constexpr int kMaxBlockDepth = 32;

    explicit GUITextChunk(int32_t k) : kind(k) {}
    QMT_CLASS_NAME(GUITextChunk)

    void addChild(const GUITextChunkPtr& chunk);
    int32_t childCount() const { return children ? children->size() : 0; }
    GUITextChunk* childAt(int32_t index) const { return static_cast<GUITextChunk*>(children->elementAt(index)); }
    // The text of a word.
    lang::DStringPtr wordText() const { return lang::DPtr<lang::DString>(static_cast<lang::DString*>(object.get())); }
    GUIFont* fontChange() const { return static_cast<GUIFont*>(object.raw()); }

    int32_t kind;
    int32_t align = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    lang::DObjectPtr object;
    GUIFontPtr font;
    int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    util::DVectorPtr children;
};

// One parse of a label's text: its markup flag and the label's alignment (the value an
// "align=default" attribute takes).
struct GUIMarkupParser {
    bool markup = true;
    int32_t labelAlign = 0;

    // Appends the chunks of text[start..] to parent; answers the position after the closing
    // tag that ended it, else the text's length. Framework exceptions for malformed tags
    // leave the chunks appended so far in place.
    int32_t tokenize(const GUITextChunkPtr& parent, const lang::DStringPtr& text, int32_t start, int32_t depth = 0) const;
    // The attributes of the tag whose name ends at position, up to its ">" at end. False for
    // a font change whose face names a font: none exists, so the current font stays and the
    // chunk is not kept.
    bool parseAttributes(GUITextChunk& chunk, const lang::DStringPtr& text, int32_t position, int32_t end) const;
    static void addWord(const GUITextChunkPtr& parent, const lang::DStringPtr& word);
    static lang::DStringPtr replaceEntities(const lang::DStringPtr& word);
};

}  // namespace qmt::guilib
