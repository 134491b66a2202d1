// The label of a widget: a literal text or a string-table key, parsed for markup into a
// chunk tree, broken into rows for a width and drawn. Everything is lazy: the text is
// parsed at the first measurement or drawing after a change, and one layout is kept, for
// the last width asked.
#pragma once

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "sdk/guilib/gui_text_chunk.h"
#include "sdk/guilib/gui_types.h"

namespace qmt::guilib {

class GUIText final : public lang::DObject {
public:
    QMT_CLASS_NAME(GUIText)

    void setMarkup(bool on) { markup = on; }
    bool getMarkup() const { return markup; }
    void setText(const lang::DStringPtr& text);
    // The text is the string table's entry for the key, or the key itself; looked up once a
    // string manager exists, and again when the language changes.
    void setTextKey(const lang::DStringPtr& key);
    const lang::DStringPtr& getText() const { return text; }
    const lang::DStringPtr& getKey() const { return textKey; }
    // Null: the engine's default font. Parses at once.
    void setFont(const GUIFontPtr& font);
    void setAlign(int32_t flags) { align = flags; }

    // Width of the widest row segment and total height, laid out within the width. Without
    // any font, DNullPointerException and nothing stored.
    GUIPoint measure(int32_t width);
    int32_t getHeight(int32_t width);
    int32_t getWidth(int32_t width);
    void draw(const microedition::lcdui::DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height);

    const GUITextChunkPtr& getRootChunk() const { return rootChunk; }

    int32_t textLanguage = -1;
    lang::DStringPtr textKey;
    lang::DStringPtr text;
    int32_t layoutWidth = -1;
    int32_t textHeight = 0;
    int32_t widestLine = 0;
    bool markup = true;
    GUITextChunkPtr rootChunk;
    GUIFontPtr font;
    GUIFontPtr lastDefaultFont;
    int32_t align = 0;

private:
    void ensureParsed();
    void refreshText();
    void parseText();
    void layoutText(int32_t width);
    int32_t layoutBlock(GUITextChunk& block, int32_t width);
    int32_t verticalOffset(int32_t y, int32_t height) const;
    void drawChunks(const microedition::lcdui::DGraphicsPtr& g, const GUITextChunk& block, int32_t x, int32_t y,
                    int32_t maxWidth) const;
};
using GUITextPtr = lang::DPtr<GUIText>;

}  // namespace qmt::guilib
