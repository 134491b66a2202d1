/*
 * Parses label text from left to right into a tree of chunks. tokenize cuts words at separators,
 * hands them to addWord and reads each tag in place; for a block tag it calls itself on the
 * content and goes on from the position that call answers. parseAttributes fills the chunk of a
 * tag, and may turn it into a word or reject it. Chunks join their parent as soon as they are
 * ready, so a malformed tag that throws leaves the earlier ones usable.
 */
#include "sdk/guilib/gui_text_chunk.h"

#include <array>
#include <string_view>

#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/guilib/gui_engine.h"

namespace qmt::guilib {

namespace {

struct MarkupWord {
    std::u16string_view word;
    int32_t value;
};
// One table serves both align and valign tags. The layout masks the value with 0x3 or 0xC, so
// bottom (4) in an align tag counts as 0, left. The -1 of default stands for the label's own
// alignment.
constexpr std::array<MarkupWord, 8> kAlignWords{{{u"left", 0},
                                                 {u"right", 1},
                                                 {u"center", 2},
                                                 {u"justify", 3},
                                                 {u"top", 0},
                                                 {u"bottom", 4},
                                                 {u"vcenter", 8},
                                                 {u"default", -1}}};
// Only the sign is used: negative means the base font, anything else the system face.
constexpr std::array<MarkupWord, 4> kFaceWords{
    {{u"default", -1}, {u"system", 0}, {u"monospace", 0x20}, {u"proportional", 0x40}}};
constexpr std::array<MarkupWord, 3> kSizeWords{{{u"small", 8}, {u"medium", 0}, {u"large", 16}}};
constexpr std::array<MarkupWord, 3> kStyleWords{{{u"bold", 1}, {u"italic", 2}, {u"underlined", 4}}};

std::u16string_view viewOf(const lang::DStringPtr& s) { return {s->text(), size_t(s->length())}; }

template <size_t N>
const MarkupWord* findMarkupWord(const std::array<MarkupWord, N>& table, std::u16string_view word) {
    for (const MarkupWord& w : table)
        if (w.word == word) return &w;
    return nullptr;
}

enum class FaceChoice { kNone, kDefault, kSystem, kNamed };

bool isTagEnd(char16_t c) { return c == u' ' || c == u'>'; }

}  // namespace

void GUITextChunk::addChild(const GUITextChunkPtr& chunk) {
    if (!children) children = new util::DVector();
    children->addElement(lang::DObjectPtr(chunk));
}

// Runs on words already cut, so a bracket that came from an entity opens no tag and a non-breaking
// space does not split a word. Only the all-lower and all-upper spellings are replaced; a mixed
// one stays as written.
lang::DStringPtr GUIMarkupParser::replaceEntities(const lang::DStringPtr& word) {
    struct Entity {
        const char16_t* from;
        const char16_t* to;
    };
    static constexpr Entity kEntities[] = {{u"&lt;", u"<"},   {u"&LT;", u"<"},     {u"&gt;", u">"},
                                           {u"&GT;", u">"},   {u"&nbsp;", u" "},   {u"&NBSP;", u" "}};
    lang::DStringPtr out = word;
    for (const Entity& e : kEntities)
        if (out->indexOf(e.from, 0) >= 0) out = out->replace(lang::DStringPtr(e.from), lang::DStringPtr(e.to));
    return out;
}

void GUIMarkupParser::addWord(const GUITextChunkPtr& parent, const lang::DStringPtr& word) {
    const GUITextChunkPtr chunk(new GUITextChunk(GUITextChunk::kWord));
    chunk->object = replaceEntities(word);
    parent->addChild(chunk);
}

bool GUIMarkupParser::parseAttributes(GUITextChunk& chunk, const lang::DStringPtr& text, int32_t p, int32_t end) const {
    const bool isFont = chunk.kind == GUITextChunk::kFontChange;
    FaceChoice face = FaceChoice::kNone;
    int32_t colour = -1;
    while (p < end) {
        if (text->charAt(p) == u' ') {
            ++p;
            continue;
        }
        int32_t t = p;
        while (t < end && !isTagEnd(text->charAt(t))) ++t;
        // Starts one past p, so a name has at least one character. The first equals sign splits
        // the attribute: color=ff0000 gives color and ff0000, and later signs stay in the value.
        int32_t eq = p + 1;
        while (eq < t && text->charAt(eq) != u'=') ++eq;
        lang::DStringPtr name, value;
        if (eq < t) {
            name = text->substring(p, eq)->toLowerCase();
            value = text->substring(eq + 1, t);
        } else {
            if (!isFont) lang::throwException(lang::DStringIndexOutOfBoundsException);
            name = text->substring(p, t)->toLowerCase();
            value = lang::DStringPtr(u"");
        }
        p = t;
        const std::u16string_view n = viewOf(name);
        if (n == u"margin-left") {
            chunk.marginLeft = lang::DInteger::decode(value);
        } else if (n == u"margin-top") {
            chunk.marginTop = lang::DInteger::decode(value);
        } else if (n == u"margin-right") {
            chunk.marginRight = lang::DInteger::decode(value);
        } else if (n == u"margin-bottom") {
            chunk.marginBottom = lang::DInteger::decode(value);
        } else if (n == u"align") {
            if (const MarkupWord* w = findMarkupWord(kAlignWords, viewOf(value->toLowerCase())))
                chunk.align = w->value < 0 ? labelAlign : w->value;
        } else if (n == u"token") {
            chunk.kind = GUITextChunk::kWord;
            chunk.object = value;
        } else if (n == u"src") {
            // No images or animations are registered by name: the chunk shows the name.
            if (chunk.kind == GUITextChunk::kAnimation || chunk.kind == GUITextChunk::kImage) {
                chunk.kind = GUITextChunk::kWord;
                chunk.object = value;
            }
        } else if (isFont && n == u"face") {
            const MarkupWord* w = findMarkupWord(kFaceWords, viewOf(value->toLowerCase()));
            face = !w ? FaceChoice::kNamed : w->value < 0 ? FaceChoice::kDefault : FaceChoice::kSystem;
        } else if (isFont && n == u"color") {
            colour = lang::DInteger::parseInt(value, 16);
        } else if (isFont && n == u"size") {
            // The number is thrown away; the call is there to fail on a size that is neither a
            // known word nor a number.
            if (!findMarkupWord(kSizeWords, viewOf(value->toLowerCase()))) lang::DInteger::parseInt(value, 10);
        }
        // The size and style words, like unknown names, change nothing here: the platform has
        // no system font, and the image font that stands in for it has one size and style.
    }
    // A font tag that a token attribute made a word stays that word.
    if (chunk.kind != GUITextChunk::kFontChange) return true;
    if (face == FaceChoice::kNamed) return false;
    // A null object tells the layout to go back to the base font, which is the outcome for no face
    // and for default.
    chunk.object = nullptr;
    // A system face is drawn with the engine's default image font, in the face's colour.
    if (face == FaceChoice::kSystem)
        if (const GUIFontPtr& fallback = GUIEngine::getInstance()->getDefaultFont()) {
            // A new font around the same image font, so the colour does not touch the shared
            // default font.
            const GUIFontPtr font(new GUIFont(fallback->getImageFont()));
            font->colour = colour;
            chunk.object = font;
        }
    return true;
}

int32_t GUIMarkupParser::tokenize(const GUITextChunkPtr& parent, const lang::DStringPtr& text, int32_t start,
                                  int32_t depth) const {
    const int32_t length = text->length();
    int32_t wordStart = -1;
    auto flushWord = [&](int32_t end) {
        if (wordStart >= 0) addWord(parent, text->substring(wordStart, end));
        wordStart = -1;
    };
    int32_t i = start;
    while (i < length) {
        const char16_t c = text->charAt(i);
        const bool tag = markup && c == u'<';
        if (c != u' ' && c != u'\n' && !tag) {
            if (wordStart < 0) wordStart = i;
            ++i;
            continue;
        }
        flushWord(i);
        if (!tag) {
            ++i;
            continue;
        }
        int32_t e = i + 1;
        while (e < length && !isTagEnd(text->charAt(e))) ++e;
        // A tag name that runs to the end of the text throws, while a finished name with no
        // closing bracket after it just ends the text.
        if (e >= length) lang::throwException(lang::DStringIndexOutOfBoundsException);
        const int32_t gt = text->indexOf(u'>', i + 1);
        if (gt < 0) return length;
        const int32_t close = gt + 1;
        const lang::DStringPtr name = text->substring(i + 1, e)->toLowerCase();
        // The name after the slash is not compared: a closing font tag ends the open block too,
        // and at the top level the rest of the text is dropped.
        if (name->charAt(0) == u'/') return close;
        const std::u16string_view n = viewOf(name);
        // Set before the branches, so an unknown tag or a block past the depth limit is stepped
        // over and the words after it join the open block.
        i = close;
        if (n == u"p") {
            if (depth >= GUITextChunk::kMaxBlockDepth) continue;
            const GUITextChunkPtr block(new GUITextChunk(GUITextChunk::kBlock));
            parseAttributes(*block, text, e, gt);
            // Added before its content is parsed, so the words already read in the block survive a
            // throw further on.
            parent->addChild(block);
            i = tokenize(block, text, close, depth + 1);
        } else if (n == u"br") {
            parent->addChild(GUITextChunkPtr(new GUITextChunk(GUITextChunk::kLineBreak)));
        } else if (n == u"align" || n == u"valign" || n == u"font") {
            const int32_t kind = n == u"align" ? GUITextChunk::kAlign
                                 : n == u"valign" ? GUITextChunk::kVAlign
                                                  : GUITextChunk::kFontChange;
            const GUITextChunkPtr chunk(new GUITextChunk(kind));
            if (parseAttributes(*chunk, text, e, gt)) parent->addChild(chunk);
        } else if (n == u"anim" || n == u"img") {
            const GUITextChunkPtr chunk(new GUITextChunk(n == u"anim" ? GUITextChunk::kAnimation : GUITextChunk::kImage));
            parseAttributes(*chunk, text, e, gt);
            // Without a src or token attribute there is no word to show. Throwing also keeps these
            // two kinds out of the tree, where layoutBlock would never get past them.
            if (chunk->kind != GUITextChunk::kWord) lang::throwNullPointerException("GUITextChunk");
            parent->addChild(chunk);
        } else if (n == u"token") {
            const GUITextChunkPtr chunk(new GUITextChunk(GUITextChunk::kBlock));
            parseAttributes(*chunk, text, e, gt);
            if (chunk->kind != GUITextChunk::kWord) lang::throwNullPointerException("DString");
            // The chunk only carried the attribute. Its value is parsed as a text of its own, from
            // 0, so the answered position has no meaning for this text. The value cannot hold a
            // closing bracket, so no tag inside it completes and the recursion goes no deeper.
            tokenize(parent, lang::DPtr<lang::DString>(static_cast<lang::DString*>(chunk->object.get())), 0, depth);
        }
    }
    flushWord(length);
    return length;
}

}  // namespace qmt::guilib
