/*
 * Turns a label's text into positioned words and paints them. Measuring and drawing both begin
 * with ensureParsed and then layoutText, which writes positions into the chunks and the totals
 * into textHeight and widestLine. drawChunks reads those positions, so it must follow a layout for
 * the same width. Two caches are at work: the chunk tree, whose words hold their font and size,
 * and a single layout keyed by layoutWidth, where -1 means none.
 */
#include "sdk/guilib/gui_text.h"

#include <algorithm>

#include "sdk/guilib/gui_engine.h"

namespace qmt::guilib {

void GUIText::setText(const lang::DStringPtr& value) {
    text = value;
    rootChunk = nullptr;
    layoutWidth = -1;
}

void GUIText::setTextKey(const lang::DStringPtr& key) {
    textKey = key;
    text = nullptr;
    refreshText();
}

// Words keep the font and size of their first layout, so a new font needs new chunks, not just a
// new layout.
void GUIText::setFont(const GUIFontPtr& value) {
    font = value;
    parseText();
}

void GUIText::refreshText() {
    if (!textKey) return;
    const GUIEnginePtr engine = GUIEngine::getInstance();
    const util::DStringManagerPtr& strings = engine->getStringManager();
    // Tried again at the next use until the SDK has set a table.
    if (!strings) return;
    textLanguage = engine->language;
    setText(strings->getString(textKey));
}

void GUIText::ensureParsed() {
    const GUIEnginePtr engine = GUIEngine::getInstance();
    // Noted here too, not only by the layout: a text whose parse failed keeps its chunks
    // instead of failing again at every use.
    if (!font && engine->getDefaultFont() != lastDefaultFont) {
        rootChunk = nullptr;
        lastDefaultFont = engine->getDefaultFont();
    }
    // Comes before the parse because a new string drops the chunks through setText. Without a key
    // the call returns at once.
    if (engine->language != textLanguage) refreshText();
    if (!rootChunk) parseText();
}

void GUIText::parseText() {
    rootChunk = nullptr;
    layoutWidth = -1;
    if (!text) return;
    rootChunk = new GUITextChunk(GUITextChunk::kBlock);
    GUIMarkupParser{markup, align}.tokenize(rootChunk, text, 0);
}

void GUIText::layoutText(int32_t width) {
    if (width == layoutWidth) return;
    // Reset here and not in layoutBlock, whose nested calls raise the same field.
    widestLine = 0;
    const int32_t height = rootChunk ? layoutBlock(*rootChunk, width) : 0;
    // Stored only once the layout has succeeded.
    textHeight = height;
    layoutWidth = width;
}

// Places a block's children in rows, relative to the block, and answers its height. Each pass of
// the loop handles one segment, a run of words and font changes; a row may hold several with
// different alignment, and left and right bound the part still free. Nested calls start again from
// the base font and the label's alignment, so changes made by tags do not cross a block's edge.
int32_t GUIText::layoutBlock(GUITextChunk& block, int32_t width) {
    const int32_t n = block.childCount();
    if (n == 0) return 0;
    GUIFontPtr baseFont = font;
    if (!baseFont) {
        baseFont = GUIEngine::getInstance()->getDefaultFont();
        lastDefaultFont = baseFont;
    }
    if (!baseFont) lang::throwNullPointerException("GUIFont", "guilib/GUIText", 600);
    GUIFont* currentFont = baseFont.get();
    int32_t lineHeight = baseFont->getHeight();
    const int32_t spaceWidth = baseFont->spaceWidth;
    int32_t hAlign = align & 0x3, vAlign = 0;
    int32_t left = 0, right = width, y = 0, next = 0;
    bool rowEnds = false;
    while (next < n) {
        rowEnds = false;
        int32_t avail = right - left, count = 0, segmentWidth = 0;
        bool wrapped = false;
        for (int32_t j = next; j < n; ++j) {
            GUITextChunk& c = *block.childAt(j);
            if (c.kind == GUITextChunk::kFontChange) {
                currentFont = c.fontChange() ? c.fontChange() : baseFont.get();
            } else if (c.kind == GUITextChunk::kWord) {
                // Measured once, with the font of its first layout.
                if (c.width < 1 || c.height < 1) {
                    c.font = currentFont;
                    c.width = currentFont->stringWidth(c.wordText());
                    c.height = currentFont->getHeight();
                }
                // The first chunk of a segment is taken even when too wide, so the loop moves on.
                // With width 100, spaces of 4 and words of 40, 40 and 30, avail falls to 56 and
                // then 12, and the third word wraps.
                if (count > 0 && avail < c.width) {
                    wrapped = true;
                    break;
                }
                avail -= c.width + spaceWidth;
                segmentWidth += c.width + spaceWidth;
                lineHeight = std::max(lineHeight, c.height);
            } else {
                break;
            }
            ++count;
        }
        // Takes back the space after the last word: in that example the segment is 84 wide and 16
        // stays free.
        if (segmentWidth > 0) {
            segmentWidth -= spaceWidth;
            avail += spaceWidth;
        }
        widestLine = std::max(widestLine, segmentWidth);
        int32_t x = left, gap = spaceWidth;
        switch (hAlign) {
            case 1:
                right -= segmentWidth;
                x = right;
                break;
            case 2:
                x = (left + right - segmentWidth) >> 1;
                left = x + segmentWidth;
                break;
            case 3:
                // Only a segment cut by wrapping is stretched, so a paragraph's last row keeps
                // plain gaps. The two words above get a gap of 4 + 16 / 1 = 20, and the second
                // ends at 60 + 40 = 100.
                if (count >= 2 && wrapped) gap = spaceWidth + avail / (count - 1);
                // The next segment of the row starts where a left-aligned one would.
                left += segmentWidth;
                break;
            default:
                left += segmentWidth;
                break;
        }
        for (int32_t j = next; j < next + count; ++j) {
            GUITextChunk& c = *block.childAt(j);
            if (c.kind != GUITextChunk::kWord) continue;
            c.x = x;
            c.y = vAlign == 4 ? y + lineHeight - c.height : vAlign == 8 ? y + ((lineHeight - c.height) >> 1) : y;
            x += c.width + gap;
        }
        next += count;
        if (next >= n) break;
        GUITextChunk& t = *block.childAt(next);
        // A wrap leaves t on the word that did not fit, which starts the next row. Any other chunk
        // that stops a segment has to advance next below, or the loop would stay on it.
        rowEnds = wrapped;
        switch (t.kind) {
            case GUITextChunk::kBlock:
                rowEnds = true;
                break;
            case GUITextChunk::kAlign:
                hAlign = t.align & 0x3;
                ++next;
                break;
            case GUITextChunk::kVAlign:
                vAlign = t.align & 0xC;
                ++next;
                break;
            case GUITextChunk::kLineBreak:
                rowEnds = true;
                ++next;
                break;
            default:
                break;
        }
        if (rowEnds) {
            y += lineHeight;
            lineHeight = currentFont->getHeight();
            left = 0;
            right = width;
        }
        if (t.kind == GUITextChunk::kBlock) {
            t.x = 0;
            t.y = y;
            y += layoutBlock(t, width);
            ++next;
            // A new row is open below the block, so its height is added at the end even when the
            // block is the last child.
            rowEnds = false;
        }
    }
    if (!rowEnds) y += lineHeight;
    return y;
}

GUIPoint GUIText::measure(int32_t width) { return {getWidth(width), getHeight(width)}; }

int32_t GUIText::getHeight(int32_t width) {
    ensureParsed();
    if (!rootChunk) return 0;
    layoutText(width);
    return textHeight;
}

int32_t GUIText::getWidth(int32_t width) {
    ensureParsed();
    if (!rootChunk) return 0;
    layoutText(width);
    return widestLine;
}

int32_t GUIText::verticalOffset(int32_t y, int32_t height) const {
    // Text taller than the area starts at its top. A text 20 high in an area of 50 moves down 30
    // for bottom and 15 for centre.
    if (textHeight >= height) return y;
    switch (align & 0xC) {
        case 4:
            return y + height - textHeight;
        case 8:
            return y + ((height - textHeight) >> 1);
        default:
            return y;
    }
}

void GUIText::draw(const microedition::lcdui::DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height) {
    ensureParsed();
    if (!rootChunk) return;
    layoutText(width);
    if (textHeight == 0) return;
    drawChunks(g, *rootChunk, x, verticalOffset(y, height), width);
}

void GUIText::drawChunks(const microedition::lcdui::DGraphicsPtr& g, const GUITextChunk& block, int32_t x, int32_t y,
                         int32_t maxWidth) const {
    const GUIRect clip = GUIEngine::getClip(g);
    for (int32_t i = 0; i < block.childCount(); ++i) {
        const GUITextChunk& c = *block.childAt(i);
        if (c.kind == GUITextChunk::kBlock) {
            // Nested blocks are never cut with an ellipsis.
            drawChunks(g, c, x + c.x, y + c.y, 0);
        } else if (c.kind == GUITextChunk::kWord && c.font) {
            // Positions are relative to the enclosing block, whose own offset the recursion has
            // already added to x and y.
            const GUIRect r{x + c.x, y + c.y, c.width, c.height};
            if (rectsTouch(r, clip)) c.font->drawString(g, c.wordText(), std::max(r.x, clip.x), r.y, 0, maxWidth);
        }
    }
}

}  // namespace qmt::guilib
