// DFont: face, style and size with a line height from the size and a table of character
// advances from which widths are summed. Nothing fills the table on this platform (there is
// no glyph source behind it), so only empty texts measure; visible text comes from image
// fonts. Game thread only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/hashtable.h"

namespace qmt::microedition::lcdui {

class DFont;
using DFontPtr = lang::DPtr<DFont>;

// One entry of the advance table.
class DFontMetric final : public lang::DObject {
public:
    explicit DFontMetric(int32_t w) : width(w) {}
    QMT_CLASS_NAME(DFontMetric)
    int32_t width;
};

class DFont final : public lang::DObject {
public:
    DFont(int32_t face, int32_t style, int32_t size);
    ~DFont() override;
    QMT_CLASS_NAME(DFont)

    // The one reserved operation: DUnsupportedOperationException.
    virtual void reserved0();

    // A new font each call.
    static DFontPtr getFont(int32_t face, int32_t style, int32_t size);
    static DFontPtr getDefaultFont() { return getFont(0, 0, 8); }

    // DUnsupportedOperationException for a character without an entry.
    int32_t charWidth(char16_t c) const;
    // DNullPointerException for null.
    int32_t stringWidth(const lang::DStringPtr& s) const;
    // Up to the terminating 0; DNullPointerException for null.
    int32_t charsWidth(const char16_t* text) const;
    int32_t getHeight() const { return height; }
    int32_t getBaseline() const { return baseline; }
    int32_t getFace() const { return face; }
    int32_t getStyle() const { return style; }
    int32_t getSize() const { return size; }
    util::DHashtablePtr getMetrics() const { return metrics; }

private:
    int32_t height = 0;
    util::DHashtablePtr metrics;
    int32_t face, style, size;
    int32_t baseline = 0;
    [[maybe_unused]] int32_t spare_ = 0;
};

}  // namespace qmt::microedition::lcdui
