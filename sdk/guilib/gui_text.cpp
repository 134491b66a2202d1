#include "sdk/guilib/gui_text.h"

#include "sdk/guilib/gui_engine.h"

namespace qmt::guilib {

void GUIText::setText(const lang::DStringPtr& text) {
    text_ = text;
    key_ = nullptr;
}

void GUIText::setKey(const lang::DStringPtr& key) {
    key_ = key;
    const util::DStringManagerPtr& strings = GUIEngine::getInstance()->getStringManager();
    text_ = strings && key ? strings->getString(key) : key;
}

GUIPoint GUIText::measure(int32_t) const {
    const GUIFontPtr& font = GUIEngine::getInstance()->getDefaultFont();
    if (!font || !text_) return {};
    return {font->stringWidth(text_), font->getHeight()};
}

void GUIText::draw(const microedition::lcdui::DGraphicsPtr& g, int32_t x, int32_t y, int32_t, int32_t) const {
    const GUIFontPtr& font = GUIEngine::getInstance()->getDefaultFont();
    if (font) font->drawString(g, text_, x, y, 4 | 16);  // LEFT | TOP
}

}  // namespace qmt::guilib
