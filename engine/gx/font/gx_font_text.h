// The font state, text decoding and layout into prepared data.
#pragma once

#include <cstdint>

#include "engine/gx/core/gx_font_lib.h"

namespace zu {

class CZuGxFont;

enum : uint32_t {
    kZuGxTextCutAtNewLine = 0x2,
    kZuGxTextBreakAnywhere = 0x4,
    kZuGxTextOneLine = 0x8,
    kZuGxTextTabularDigits = 0x10,
    kZuGxTextUnderline = 0x20,
    kZuGxTextItalic = 0x40,
    kZuGxTextRightToLeft = 0x80,
    kZuGxTextWholeWords = 0x100,
};

enum : int32_t {
    kZuGxEncodingSingleByte = 0,
    kZuGxEncoding16 = -1,
    kZuGxEncodingUtf8 = 40,
};

// Answers the text that replaces "{name}" (zero-terminated), or null for none.
using ZuGxFontSubstitution = const char* (*)(const char* name, int32_t length, void* context);

struct ZuGxFontState {
    uint32_t flags = 0;
    int32_t encoding = kZuGxEncodingUtf8;
    int32_t alignH = 0, alignV = 0;
    CZuGxFont* font = nullptr;
    int16_t x = 0, y = 0, width = 0, height = 0;
    uint32_t colour = 0xffffffff;
    int32_t scaleX = 4096, scaleY = 4096;
    int32_t startX = 0, startY = 0;
    int32_t charSpacing = 0;
    int32_t lineSpacing = 0;
    ZuGxFontSubstitution substitute = nullptr;
    void* substituteContext = nullptr;
};

class CZuGxFontPreparedData : public CZuTextLayoutArrays {
public:
    int32_t GetNumLines() const { return chars.Size() == 0 ? 0 : int32_t(lineStarts.Size()) + 1; }
    int32_t GetLineFirstChar(int32_t line) const { return line <= 0 ? 0 : lineStarts[uint32_t(line - 1)]; }
    int32_t GetLineLastChar(int32_t line) const {
        int32_t next = line + 1 < GetNumLines() ? lineStarts[uint32_t(line)] : int32_t(chars.Size());
        return next - 1;
    }
    struct Rect {
        int32_t x, y, width, height;
    };
    Rect GetCharRect(int32_t index) const;
    void Clear();

    CZuGxFont* font = nullptr;
    int16_t width = 0, height = 0;
    int32_t endX = 0, endY = 0;
};

ZuGxFontState& ZuGxFontGetState();
void ZuGxFontResetState();

// Decodes the character at text[*at] (stopping at end) and moves *at past it. Answers -1 at
// the end of the text or at a byte sequence that cannot be decoded.
int32_t ZuGxFontDecode(const uint8_t* text, int32_t end, int32_t* at, int32_t encoding);

// length -1: up to the terminating zero.
void ZuGxFontPrepareText(CZuGxFontPreparedData* data, const char* text, int32_t length);

// Draws count characters (-1: all) from first (-1: 0) with the current state.
void ZuGxFontDrawPrepared(CZuGxFontPreparedData* data, int32_t first, int32_t count);

// Writes into the frame buffer the texture quads (four u, v pairs each) of the characters on
// the given page and, into *indices, their character indices; answers their count.
int32_t ZuGxFontGetCharQuads(CZuGxFontPreparedData* data, int32_t line, int32_t page, int16_t** uv,
                             uint16_t** indices);

// Whether a line may break between c and the character after it.
bool ZuGxFontCanBreak(uint32_t c, uint32_t next, bool atEnd);

}  // namespace zu
