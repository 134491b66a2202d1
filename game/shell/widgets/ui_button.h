// The game's buttons: a tagged button that tints its drawables and keeps its own textures,
// and a text button with enabled, disabled and pressed caption colours.
#pragma once

#include <string>

#include "engine/ui/widget/ui_button.h"
#include "game/shell/frame/texture_cache.h"
#include "game/shell/widgets/tag_addition.h"

namespace zu {
class CZuTexture;
}

namespace wymr {

// The element's inline style of that name: an image drawable of the whole texture.
void setImageStyle(zu::CZuUIElement* element, const char* styleName, zu::CZuTexture* texture);
// Both press looks ("buttonUp" and "buttonDown") show the texture as an image.
void setImageLooks(zu::CZuUIElement* button, zu::CZuTexture* texture);

class CUIButton : public zu::CZuUIButton, public CTagAddition, public CTextureMngr {
public:
    CUIButton();
    const char* GetClassName() const override { return "CUIButton"; }
    int tag() override;
    static zu::CZuManaged* Create();

    std::string handlerName;  // the click handler its owner connected

private:
    int tag_ = 0;
};

class CTextButton : public zu::CZuUIButton, public CTagAddition {
public:
    int tag() override { return tag_; }
    bool HandleClick(zu::CZuUIEventClick* event) override;

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setEnabledColour(zu::CZuColour colour);
    void setDisabledColour(zu::CZuColour colour);
    void setDownColour(zu::CZuColour colour);
    zu::CZuColour downColour() const { return downColour_; }

    int tag_ = 0;

private:
    zu::CZuColour enabledColour_{255, 255, 255, 255}, downColour_{255, 255, 255, 255},
        disabledColour_{255, 255, 255, 255};
    bool enabled_ = true;
};

}  // namespace wymr
