// Rich-text helpers for the GUI library tests: an image font with fixed advances that notes
// what it draws, and a one-line dump of a chunk tree.
#pragma once

#include <string>
#include <vector>

#include "sdk/guilib/gui_text.h"
#include "tests/sdk/gamelib/gamelib_support.h"

namespace qmt::test {

// Every character advances `advance` pixels, the space `space` and the full stop 3.
class FixedFont final : public gamelib::DImageFont {
public:
    FixedFont(int32_t advance, int32_t space, int32_t lineHeight, std::vector<std::string>* drawn = nullptr)
        : advance_(advance), space_(space), drawn_(drawn) {
        height = lineHeight;
    }
    void load(const lang::DStringPtr&) override {}
    void readExtra(const lang::DPtr<io::DDataInputStream>&) override {}
    void drawString(const DGraphicsPtr&, const lang::DStringPtr& text, int32_t x, int32_t y, int32_t) override {
        if (drawn_) drawn_->push_back(Narrow(text) + "@" + std::to_string(x) + "," + std::to_string(y));
    }
    int32_t stringWidth(const lang::DStringPtr& text) override {
        int32_t w = 0;
        for (int i = 0; i < text->length(); ++i) w += text->charAt(i) == u' ' ? space_ : text->charAt(i) == u'.' ? 3 : advance_;
        return w;
    }

private:
    int32_t advance_, space_;
    std::vector<std::string>* drawn_;
};

// Words as their text, blocks as [..], line breaks "|", alignment changes "a<n>" and
// "v<n>", font changes "f" (the label's font) or "F" (a font of their own).
inline std::string DumpChunks(const guilib::GUITextChunk& block) {
    using guilib::GUITextChunk;
    std::string out;
    for (int32_t i = 0; i < block.childCount(); ++i) {
        const GUITextChunk& c = *block.childAt(i);
        if (!out.empty()) out += ' ';
        switch (c.kind) {
            case GUITextChunk::kBlock: out += "[" + DumpChunks(c) + "]"; break;
            case GUITextChunk::kWord: out += Narrow(c.wordText()); break;
            case GUITextChunk::kLineBreak: out += "|"; break;
            case GUITextChunk::kAlign: out += "a" + std::to_string(c.align); break;
            case GUITextChunk::kVAlign: out += "v" + std::to_string(c.align); break;
            case GUITextChunk::kFontChange: out += c.object ? "F" : "f"; break;
            default: out += "?" + std::to_string(c.kind); break;
        }
    }
    return out;
}

}  // namespace qmt::test
