#include "engine/gx/font/gx_font_text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_cache.h"

namespace zu {

namespace {

ZuGxFontState g_state;

bool InRange(uint32_t c, uint32_t first, uint32_t last) { return c >= first && c <= last; }

bool IsNewLine(uint32_t c) { return c == 10 || (c | 1) == 0x2029; }

// Direction marks and interlinear annotation controls take no place in the text.
bool IsSkipped(uint32_t c) {
    return c >= 0x200E && (c == 0x200E || c == 0x200F || InRange(c, 0x202A, 0x202E) || InRange(c, 0xFFF9, 0xFFFB));
}

bool IsVisible(uint32_t c) { return c > 32 && c != 0x3000; }

bool IsCjk(uint32_t c) {
    return InRange(c, 0x3000, 0x30FF) || InRange(c, 0x4E00, 0x9FFF) || InRange(c, 0xFF00, 0xFFFD);
}

// Closing punctuation and small kana: no line may start with them.
constexpr uint16_t kNoLineStart[] = {
    0x2019, 0x201D, 0x2026, 0x3000, 0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011,
    0x3015, 0x30FB, 0x30FC, 0xFF01, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1E, 0xFF1F, 0xFF3D, 0xFF5D,
    0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x30A1, 0x30A3,
    0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30F5, 0x30F6,
};
static_assert(sizeof(kNoLineStart) / sizeof(kNoLineStart[0]) == 42);

bool IsNoLineStart(uint32_t c) {
    uint32_t block = c >> 8;
    if (block != 0x20 && block != 0x30 && block != 0xFF) return false;
    for (uint16_t n : kNoLineStart)
        if (n == c) return true;
    return false;
}

// Break characters that stay at the end of the line they end.
bool IsTrailingBreak(uint32_t c) { return c == 32 || IsNewLine(c) || c == 0x3000 || c == 0x30FB || c == 0x3001; }

int32_t DecodeUtf8(const uint8_t* text, int32_t end, int32_t* at) {
    uint32_t lead = text[*at];
    if (lead < 0x80) {
        ++*at;
        return int32_t(lead);
    }
    int32_t more;
    uint32_t value;
    if (lead >= 0xF0) {
        more = 3;
        value = lead & 0x07;
    } else if (lead >= 0xE0) {
        more = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xC0) {
        more = 1;
        value = lead & 0x1F;
    } else {
        return -1;
    }
    // A sequence cut by the end of the text or by a byte that does not continue it ends the
    // text, as a stray continuation byte does.
    if (end - *at <= more) return -1;
    for (int32_t k = 1; k <= more; ++k) {
        uint32_t b = text[*at + k];
        if ((b & 0xC0) != 0x80) return -1;
        value = (value << 6) | (b & 0x3F);
    }
    *at += more + 1;
    return int32_t(value);
}

int32_t TextEnd(const uint8_t* text, int32_t length, int32_t encoding) {
    if (length >= 0) return length;
    int32_t n = 0;
    if (encoding == kZuGxEncoding16) {
        while (text[n] || text[n + 1]) n += 2;
        return n;
    }
    return int32_t(std::strlen(reinterpret_cast<const char*>(text)));
}

void AppendDecoded(CZuArray<uint32_t>* codes, const uint8_t* text, int32_t end, int32_t encoding) {
    int32_t at = 0;
    for (;;) {
        int32_t c = ZuGxFontDecode(text, end, &at, encoding);
        if (c < 0) return;
        codes->PushBack(uint32_t(c));
    }
}

// The characters of the text, with "{name}" sequences replaced by the callback's text.
void Collect(CZuArray<uint32_t>* codes, const uint8_t* text, int32_t end, int32_t encoding) {
    const ZuGxFontState& s = g_state;
    int32_t at = 0;
    for (;;) {
        int32_t start = at;
        int32_t c = ZuGxFontDecode(text, end, &at, encoding);
        if (c < 0) return;
        if (c != '{' || !s.substitute) {
            codes->PushBack(uint32_t(c));
            continue;
        }
        int32_t after = at;
        if (ZuGxFontDecode(text, end, &after, encoding) == '{') {
            codes->PushBack('{');
            at = after;
            continue;
        }
        const void* close = std::memchr(text + at, '}', size_t(end - at));
        if (!close) {  // no closing brace before the end: an ordinary character
            codes->PushBack('{');
            continue;
        }
        int32_t closeAt = int32_t(static_cast<const uint8_t*>(close) - text);
        const char* replaced =
            s.substitute(reinterpret_cast<const char*>(text + start + 1), closeAt - start - 1, s.substituteContext);
        if (replaced) {
            int32_t e = encoding == kZuGxEncoding16 ? kZuGxEncodingSingleByte : encoding;
            AppendDecoded(codes, reinterpret_cast<const uint8_t*>(replaced), int32_t(std::strlen(replaced)), e);
        }
        at = closeAt + 1;
    }
}

struct Layout {
    CZuGxFontPreparedData* d;
    CZuArray<uint32_t>* codes;
    int32_t wrapW, lineStep, lineHeight;
    uint32_t flags;
    uint16_t blank;
    // The characters come blank and without advance where they are not visible, but for
    // the advance of the last one, which the text's end is taken from.
    int32_t last, lastAdvance;
    int16_t laidY;    // the y they were laid out at
    bool newLines;    // whether any is a new line
    // Whether every character starts and ends no further left than the one before (no
    // kerning, no negative spacing, no tabular digits, x within 16 bits from 0): then the
    // last visible character of a line ends furthest, and the first to end beyond the
    // width is found by halving.
    bool rising;

    // The characters from the current line on keep the x they had before any break, and
    // origin is that x of the line's first character: each break moves every following
    // character left by the new line's x, so that only the line being placed is written,
    // not every character after it at every line.
    int16_t origin = 0;

    ZuGxFontChar& At(int32_t i) { return d->chars[uint32_t(i)]; }
    uint32_t Code(int32_t i) { return (*codes)[uint32_t(i)]; }
    int32_t N() { return int32_t(d->chars.Size()); }
    // x of a character of the current line or after it, as the breaks so far have moved it.
    int32_t X(int32_t i) { return int16_t(At(i).x - origin); }
    int32_t End(int32_t i) { return X(i) + (i == last ? lastAdvance : At(i).advance); }

    bool CanBreakAfter(int32_t k) { return ZuGxFontCanBreak(Code(k), k + 1 < N() ? Code(k + 1) : 0, k + 1 >= N()); }
    // Places a line's characters and answers its width: the furthest end of a visible one.
    // Without branches on what is visible: spaces come at no foreseeable place.
    int32_t PlaceLine(int32_t first, int32_t end, int32_t y) {
        ZuGxFontChar* const chars = d->chars.Data();
        const uint32_t* const code = codes->Data();
        const int16_t from = origin;
        const bool inPlace = from == 0 && int16_t(y) == laidY;  // where they were laid out
        int32_t w = 0;
        if (rising) {
            for (int32_t j = end - 1; j >= first; --j) {
                if (!IsVisible(code[j])) continue;
                w = std::max(0, X(j) + chars[j].advance);
                break;
            }
            if (!inPlace) {
                for (int32_t j = first; j < end; ++j) {
                    chars[j].x = int16_t(chars[j].x - from);
                    chars[j].y = int16_t(y);
                }
            }
            return w;
        }
        if (inPlace) {
            for (int32_t j = first; j < end; ++j) {
                const uint32_t keep = 0u - uint32_t(IsVisible(code[j]));
                w = std::max(w, int32_t(uint32_t(chars[j].x + chars[j].advance) & keep));
            }
            return w;
        }
        for (int32_t j = first; j < end; ++j) {
            ZuGxFontChar& c = chars[j];
            const uint32_t keep = 0u - uint32_t(IsVisible(code[j]));
            const int32_t x = int16_t(c.x - from);
            w = std::max(w, int32_t(uint32_t(x + c.advance) & keep));
            c.x = int16_t(x);
            c.y = int16_t(y);
        }
        return w;
    }
    // The first character from first on that is a new line or a visible one ending beyond
    // the wrap width; -1 for none. The invisible ones have no advance: only one that ends
    // beyond the width is asked whether it is visible.
    int32_t FirstOverflow(int32_t first) {
        const ZuGxFontChar* const chars = d->chars.Data();
        const uint32_t* const code = codes->Data();
        const int16_t from = origin;
        const int32_t w = wrapW;
        const int32_t n = N();
        if (newLines) {
            for (int32_t j = first; j < n; ++j) {
                const uint32_t c = code[j];
                if (IsNewLine(c) | (IsVisible(c) & (int16_t(chars[j].x - from) + chars[j].advance > w))) return j;
            }
            return -1;
        }
        int32_t j = first;
        if (rising) {
            // The characters from the first that ends beyond the width on all do.
            for (int32_t count = n - first; count > 0;) {
                const int32_t half = count / 2;
                if (int16_t(chars[j + half].x - from) + chars[j + half].advance > w) {
                    count = half;
                } else {
                    j += half + 1;
                    count -= half + 1;
                }
            }
            for (; j < n; ++j)
                if (IsVisible(code[j])) return j;
            return -1;
        }
        for (; j < n; ++j)
            if (int16_t(chars[j].x - from) + chars[j].advance > w && IsVisible(code[j])) return j;
        return -1;
    }
    void Truncate(int32_t n) {
        d->chars.SetSize(uint32_t(n));
        codes->SetSize(uint32_t(n));
        last = n - 1;
        lastAdvance = At(last).advance;
    }
    void Wrap(int32_t startY);
};

void Layout::Wrap(int32_t startY) {
    int32_t lineStart = 0, lineY = startY, width = 0, lastEnd = 0;
    bool endedWithNewLine = false;
    for (;;) {
        int32_t n = N(), i = FirstOverflow(lineStart);
        if (i < 0) break;
        if (flags & kZuGxTextOneLine) {
            Truncate(i + 1);
            break;
        }
        int32_t lineEnd, next;
        if (IsNewLine(Code(i))) {
            lineEnd = next = i + 1;
            endedWithNewLine = next == n;
        } else if (i == lineStart && At(i).advance > wrapW && !(flags & kZuGxTextWholeWords)) {
            lineEnd = next = i + 1;
        } else if (flags & kZuGxTextCutAtNewLine) {
            lineEnd = next = i + 1;
            while (next < n && !IsNewLine(Code(next))) ++next;
            if (next < n) ++next;
        } else if (flags & kZuGxTextBreakAnywhere) {
            lineEnd = next = i;
        } else {
            int32_t k = i - 1;
            while (k >= lineStart && !CanBreakAfter(k)) --k;
            if (k >= lineStart) {
                next = k + 1;
                while (next < n && IsTrailingBreak(Code(next))) ++next;
                lineEnd = next;
            } else if (flags & kZuGxTextWholeWords) {
                int32_t j = i;
                while (j + 1 < n && !CanBreakAfter(j)) ++j;
                next = j + 1;
                while (next < n && IsTrailingBreak(Code(next))) ++next;
                lineEnd = next;
            } else if (End(i) - X(lineStart) < wrapW) {
                lineEnd = next = lineStart;
            } else {
                lineEnd = next = i;
            }
        }
        // A line that would start where this one did, at the same place, must take something.
        if (next <= lineStart && X(lineStart) <= 0) lineEnd = next = i + 1;
        int32_t endX = lineEnd > lineStart ? End(lineEnd - 1) : 0;
        int32_t ended = PlaceLine(lineStart, lineEnd, lineY);
        if (ended > width) width = ended;
        for (int32_t j = lineEnd; j < next; ++j) At(j) = {blank, 0, int16_t(endX), int16_t(lineY)};
        if (next >= n && !endedWithNewLine) {
            lineStart = n;
            lastEnd = endX;  // the end of the last character, which the line ended at
            break;
        }
        lineY += lineStep;
        if (next < n) origin = At(next).x;
        d->lineStarts.PushBack(uint16_t(next));
        lineStart = next;
        if (next >= n) break;
    }
    int32_t n = N();
    // The end of the last character, taken before placing blanks its advance.
    if (lineStart < n) lastEnd = End(n - 1);
    int32_t last = PlaceLine(lineStart, n, lineY);
    origin = 0;
    d->width = int16_t(last > width ? last : width);
    d->height = int16_t(lineY + lineHeight);
    if (endedWithNewLine || n == 0) {
        d->endX = 0;
        d->endY = lineY;
    } else {
        d->endX = lastEnd;
        d->endY = At(n - 1).y;
    }
}

void Align(CZuGxFontPreparedData* d, bool rtl, int32_t wrapW, int32_t wrapH) {
    const ZuGxFontState& s = g_state;
    int32_t a = s.alignH == 3 ? (rtl ? 2 : 0) : s.alignH;
    int32_t lines = d->GetNumLines();
    for (int32_t line = 0; line < lines; ++line) {
        int32_t f = d->GetLineFirstChar(line), l = d->GetLineLastChar(line);
        if (l < f) continue;
        ZuGxFontChar* c = d->chars.Data();
        if (a != 0) {
            int32_t space = (line == 0 ? s.startX : c[f].x) + wrapW - (c[l].x + c[l].advance);
            if (a == 1) space /= 2;
            if (space > 0)
                for (int32_t j = f; j <= l; ++j) c[j].x = int16_t(c[j].x + space);
        }
        if (rtl) {
            int32_t twiceMiddle = ((c[f].x + c[l].x + c[l].advance) / 2) * 2;
            for (int32_t j = f; j <= l; ++j) c[j].x = int16_t(twiceMiddle - c[j].advance - c[j].x);
        }
    }
    if (s.alignV != 0) {
        int32_t dy = wrapH + s.startY - d->height;
        if (s.alignV == 1) dy /= 2;
        for (ZuGxFontChar& c : d->chars) c.y = int16_t(c.y + dy);
    }
}

}  // namespace

ZuGxFontState& ZuGxFontGetState() { return g_state; }

int32_t ZuGxFontGetCharQuads(CZuGxFontPreparedData* d, int32_t line, int32_t page, int16_t** uv,
                             uint16_t** indices) {
    *uv = nullptr;
    *indices = nullptr;
    CZuGxFont* font = d ? d->font : nullptr;
    if (!font || d->chars.Size() == 0) return 0;
    int32_t first = 0, last = int32_t(d->chars.Size()) - 1;
    if (line >= 0) {  // one line only
        if (line >= d->GetNumLines()) return 0;
        first = d->GetLineFirstChar(line);
        last = d->GetLineLastChar(line);
    }
    int32_t room = last - first + 1;
    auto* quads = static_cast<int16_t*>(ZuGxFrameAlloc(uint32_t(room) * 8 * sizeof(int16_t)));
    auto* out = static_cast<uint16_t*>(ZuGxFrameAlloc(uint32_t(room) * sizeof(uint16_t)));
    if (!quads || !out) return 0;
    int32_t glyphHeight = font->glyphCache ? font->glyphCache->vStep
                          : uint32_t(page) < font->pages.Size() ? font->pages[uint32_t(page)].glyphHeight
                                                                : 0;
    int32_t n = 0;
    for (int32_t i = first; i <= last; ++i) {
        uint16_t g = d->chars[uint32_t(i)].glyph;
        if (font->PageOf(g) != page) continue;
        CZuGxFont::GlyphRect r = font->GetGlyphRect(g);
        int16_t u = int16_t(r.u), v = int16_t(r.v), w = int16_t(r.width), h = int16_t(glyphHeight);
        int16_t* q = quads + n * 8;
        const int16_t corners[8] = {u, v, u, int16_t(v + h), int16_t(u + w), int16_t(v + h), int16_t(u + w), v};
        std::memcpy(q, corners, sizeof(corners));
        out[n++] = uint16_t(i);
    }
    *uv = quads;
    *indices = out;
    return n;
}

void ZuGxFontResetState() {
    ZuGxFontState fresh;
    fresh.charSpacing = g_state.charSpacing;
    fresh.lineSpacing = g_state.lineSpacing;
    if (g_zuGx) {
        fresh.width = int16_t(g_zuGx->screenWidth);
        fresh.height = int16_t(g_zuGx->screenHeight);
    }
    g_state = fresh;
}

int32_t ZuGxFontDecode(const uint8_t* text, int32_t end, int32_t* at, int32_t encoding) {
    if (*at >= end) return -1;
    switch (encoding) {
    case kZuGxEncodingSingleByte: return text[(*at)++];
    case kZuGxEncoding16: {
        if (end - *at < 2) return -1;
        int32_t c = text[*at] | (text[*at + 1] << 8);
        *at += 2;
        return c;
    }
    case kZuGxEncodingUtf8: return DecodeUtf8(text, end, at);
    default: return -1;
    }
}

bool ZuGxFontCanBreak(uint32_t c, uint32_t next, bool atEnd) {
    if (c == 32) return atEnd || next == 0 || next > 127 || !std::strchr("!$%,-.:;?", int(next));
    if (IsNewLine(c) || c == 0x3000 || c == '-') return true;
    if (atEnd || !(IsCjk(c) || IsCjk(next))) return false;
    if (c == 0x3001 || c == 0x3002 || c == 0xFF0C || c == 0xFF0E) return true;
    if (IsNoLineStart(next)) return false;
    return !InRange(c, 0x2011, 0x20CF) && !InRange(next, 0x2011, 0x20CF);
}

CZuGxFontPreparedData::Rect CZuGxFontPreparedData::GetCharRect(int32_t index) const {
    const ZuGxFontChar& c = chars[uint32_t(index)];
    return {c.x, c.y, c.advance, font ? font->lineHeight : 0};
}

void CZuGxFontPreparedData::Clear() {
    chars.SetSize(0);
    lineStarts.SetSize(0);
    width = height = 0;
    endX = endY = 0;
}

void ZuGxFontPrepareText(CZuGxFontPreparedData* d, const char* text, int32_t length) {
    ZuGxFontState& s = g_state;
    CZuGxFont* font = s.font;
    if (!font || !d || !text) return;
    d->Clear();
    d->font = font;
    int32_t encoding = s.encoding;
    if (encoding == kZuGxEncodingUtf8 && !(font->fontFlags & kZuGxFontUtf8)) encoding = kZuGxEncodingSingleByte;
    auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const int32_t end = TextEnd(bytes, length, encoding);
    // The characters, first as decoded and then as laid out (skipped ones left out), on the
    // stack unless the text is long; room for all at once (no more than the bytes give, half
    // of them two to a character), so that the arrays do not grow a few elements at a time.
    uint32_t shortText[256];
    CZuArray<uint32_t> codes(shortText, 0, 256);
    // Characters go straight from the bytes into the layout unless "{name}"s are replaced
    // or the encoding takes two bytes a character.
    const bool direct = !s.substitute && (encoding == kZuGxEncodingSingleByte || encoding == kZuGxEncodingUtf8);
    if (direct)
        codes.SetSize(uint32_t(end));
    else
        Collect(&codes, bytes, end, encoding);
    // Room for every character at once: the loop below writes them in place.
    if (!codes.Data() || !d->chars.SetSize(codes.Size())) return;

    uint32_t first = 0;
    if (!direct) {
        first = codes.Size() > 0 ? codes[0] : 0;
    } else if (end > 0) {
        int32_t at = 0;
        const int32_t c = ZuGxFontDecode(bytes, end, &at, encoding);
        first = c < 0 ? 0 : uint32_t(c);
    }
    bool rtl = first == 0x200F || first == 0x202B || first == 0x202E;
    uint16_t newLine = font->charMap ? font->charMap->Lookup(10) : kZuGxFontNoGlyph;
    if (!font->Glyph(newLine)) newLine = 0xFFFE;
    bool tabular = s.flags & kZuGxTextTabularDigits;
    const ZuGxFontGlyph* zero = font->Glyph(font->GetGlyphIndex('0'));
    int32_t zeroAdvance = zero ? zero->advance : 0;

    // Invisible characters are laid out blank and without advance.
    const uint16_t blank = font->blankGlyph >= 0 ? uint16_t(font->blankGlyph) : kZuGxFontNoGlyph;
    // The records of characters below 128 (but the new line) as this text first met them,
    // x aside, with their glyphs, advances and the step to the next character: a glyph
    // that has its record stays the character's while glyphs are only added.
    struct Known {
        ZuGxFontChar laid;
        int32_t step;  // the advance and the spacing after it
        uint16_t glyph, advance;
    };
    Known ascii[128];
    static_assert(kZuGxFontNoGlyph == 0xFFFF);
    // Without listed pairs, and without asking the renderer, every kerning is 0.
    const bool kerns = font->kerning.Size() > 0 || (font->ttFont && font->face && ZuGxFontGetSettings().ttfKerning);
    // x takes the spacing after a character as it is placed, so that it is where the next
    // one goes before any kerning.
    int32_t x = s.startX, y = s.startY;
    bool hasLineEnd = false, prevKnown = false;
    uint16_t prev = 0;
    int32_t lastAdvance = 0;  // the last character's, before blanking
    uint32_t kept = 0;
    uint32_t* const code = codes.Data();
    ZuGxFontChar* const laid = d->chars.Data();
    // In locals, which the stores below cannot be taken to change; the glyph records move
    // only when a glyph is added.
    const int32_t spacing = s.charSpacing;
    const ZuGxFontGlyph* records = font->glyphs.Data();
    uint32_t recordCount = font->GlyphCount();
    // One loop over the characters, from the bytes or from the collected ones, with its
    // state in locals (a lambda taking them by reference kept them in memory).
    const uint32_t collected = direct ? 0 : codes.Size();
    const bool plain = direct && !kerns && !tabular;
    // The glyph of a character, kept for the text if it is below 128 (but the new line);
    // answers whether the glyph has its record.
    auto lookUp = [&](uint32_t c, uint16_t* glyph, int32_t* advance) {
        const uint16_t g = font->GetGlyphIndex(c);
        records = font->glyphs.Data();
        recordCount = font->GlyphCount();
        const bool known = g < recordCount;
        *glyph = g;
        *advance = known ? records[g].advance : 0;
        if (c < 128 && c != 10 && known) {
            const bool visible = IsVisible(c);
            ascii[c] = {{visible ? g : blank, uint16_t(visible ? *advance : 0), 0, int16_t(y)},
                        *advance + spacing,
                        g,
                        uint16_t(*advance)};
        }
        return known;
    };
    if (plain && font->charMap) {
        // The ASCII characters of the text looked up in the map before it is laid out, so
        // that the loop below seldom leaves its fast path (as a character met for the first
        // time does, at no foreseeable place). A look-up in the map changes nothing; a
        // character the map lacks is asked for where it first comes, as a glyph may be added
        // for it. Entries for characters the text lacks are never read.
        alignas(uint64_t) uint8_t seen[128] = {};
        for (int32_t a = 0; a < end; ++a) seen[bytes[a] & 0x7F] = 1;
        uint64_t words[16];
        std::memcpy(words, seen, sizeof(seen));
        for (uint32_t w = 0; w < 16; ++w) {
            // Each byte of the word, 0 or 1, to one bit: byte i to bit 7 - i (every bit of
            // the product comes from one pair of bytes, without carries).
            for (uint32_t bits = uint32_t((words[w] * 0x8040201008040201ull) >> 56); bits; bits &= bits - 1) {
                const uint32_t c = w * 8 + 7 - uint32_t(std::countr_zero(bits));
                const uint16_t g = c == 10 ? kZuGxFontNoGlyph : font->charMap->Lookup(c);
                if (g < recordCount) {
                    const int32_t advance = records[g].advance;
                    const bool visible = IsVisible(c);
                    ascii[c] = {{visible ? g : blank, uint16_t(visible ? advance : 0), 0, int16_t(y)},
                                advance + spacing,
                                g,
                                uint16_t(advance)};
                } else {
                    ascii[c].glyph = kZuGxFontNoGlyph;
                }
            }
        }
    } else {
        std::memset(ascii, 0xFF, sizeof(ascii));
    }
    for (int32_t at = 0, read = 0;;) {
        // Most characters: ASCII ones met before in the text, with nothing to mind but their
        // record. Their loop calls nothing, so that its state stays in registers.
        if (plain) {
            uint32_t k = kept;
            int32_t a = at, cx = x;
            for (; a < end; ++a) {
                const uint32_t b = bytes[a];
                if (b >= 0x80 || ascii[b].glyph == kZuGxFontNoGlyph) break;
                ZuGxFontChar out = ascii[b].laid;
                out.x = int16_t(cx);
                laid[k] = out;
                code[k++] = b;
                cx += ascii[b].step;
            }
            if (k != kept) {
                prevKnown = true;
                prev = ascii[code[k - 1]].glyph;
                lastAdvance = ascii[code[k - 1]].advance;
            }
            kept = k;
            at = a;
            x = cx;
        }
        uint32_t c;
        if (!direct) {
            if (uint32_t(read) >= collected) break;
            c = code[read++];
        } else {
            if (at >= end) break;
            if (bytes[at] < 0x80 || encoding == kZuGxEncodingSingleByte) {
                c = bytes[at++];
            } else {
                int32_t next = at;
                const int32_t decoded = DecodeUtf8(bytes, end, &next);
                if (decoded < 0) break;
                at = next;
                c = uint32_t(decoded);
            }
        }
        if (IsSkipped(c)) continue;
        uint16_t g;
        int32_t advance;
        bool known;  // g has its record
        if (c < 128 && ascii[c].glyph != kZuGxFontNoGlyph) {
            g = ascii[c].glyph;
            advance = ascii[c].advance;
            known = true;
        } else {
            known = lookUp(c, &g, &advance);
        }
        if (prevKnown && known && kerns) x += rtl ? font->GetKerning(g, prev) : font->GetKerning(prev, g);
        if (IsNewLine(c)) {
            g = newLine;
            advance = 0;
            hasLineEnd = true;
        }
        ZuGxFontChar out{g, uint16_t(advance), int16_t(x), int16_t(y)};
        if (tabular && c >= '1' && c <= '9') {
            int32_t inset = (zeroAdvance - advance) / 2;
            out.x = int16_t(x + inset);
            out.advance = uint16_t(zeroAdvance - inset);
            x += zeroAdvance;
        } else {
            x += advance;
        }
        lastAdvance = out.advance;
        if (!IsVisible(c)) out = {blank, 0, out.x, out.y};
        // Never ahead of the character being read: the laid-out ones take the decoded ones' place.
        laid[kept] = out;
        code[kept++] = c;
        prevKnown = g < recordCount;
        if (prevKnown) x += spacing;
        prev = g;
    }
    codes.SetSize(kept);
    d->chars.SetSize(kept);

    int32_t scaleX = s.scaleX > 0 ? s.scaleX : 4096, scaleY = s.scaleY > 0 ? s.scaleY : 4096;
    int32_t wrapW = int32_t(int64_t(s.width) * 4096 / scaleX);
    int32_t wrapH = int32_t(int64_t(s.height) * 4096 / scaleY);
    int32_t n = int32_t(d->chars.Size());
    if (n == 0) {
        d->endX = s.startX;
        d->endY = s.startY;
        return;
    }
    const bool rising = plain && spacing >= 0 && s.startX >= 0 && x <= 32767;
    Layout layout{d,     &codes,      wrapW,      font->lineHeight + s.lineSpacing, font->lineHeight, s.flags, blank,
                  n - 1, lastAdvance, int16_t(y), hasLineEnd,                       rising};
    if (hasLineEnd || layout.End(n - 1) > wrapW) {
        // About one line start for every width the text runs to.
        if (wrapW > 0 && layout.End(n - 1) > 0) d->lineStarts.Reserve(uint32_t(layout.End(n - 1) / wrapW) + 1);
        layout.Wrap(s.startY);
    } else {
        d->width = int16_t(layout.End(n - 1));
        d->height = int16_t(d->chars[uint32_t(n - 1)].y + font->lineHeight);
        d->endX = layout.End(n - 1);
        d->endY = d->chars[uint32_t(n - 1)].y;
    }
    Align(d, rtl, wrapW, wrapH);
}

}  // namespace zu
