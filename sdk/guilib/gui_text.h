// The label of a widget. The widget core uses it through these operations: a literal text
// or a string-table key, the markup flag, measuring within a width limit and drawing into
// a rectangle. This form lays the text out as one line in the engine's default font; with
// no font it measures 0 by 0.
#pragma once

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "sdk/guilib/gui_types.h"

namespace qmt::guilib {

class GUIText final : public lang::DObject {
public:
    QMT_CLASS_NAME(GUIText)

    void setMarkup(bool on) { markup_ = on; }
    bool getMarkup() const { return markup_; }
    void setText(const lang::DStringPtr& text);
    // The text is the string table's entry for the key, or the key itself.
    void setKey(const lang::DStringPtr& key);
    const lang::DStringPtr& getText() const { return text_; }
    const lang::DStringPtr& getKey() const { return key_; }

    // Width and height of the text laid out within the limit.
    GUIPoint measure(int32_t widthLimit) const;
    int32_t getHeight(int32_t width) const { return measure(width).y; }
    int32_t getTextWidth(int32_t width) const { return measure(width).x; }
    void draw(const microedition::lcdui::DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height) const;

private:
    lang::DStringPtr text_;
    lang::DStringPtr key_;
    bool markup_ = true;
};
using GUITextPtr = lang::DPtr<GUIText>;

}  // namespace qmt::guilib
