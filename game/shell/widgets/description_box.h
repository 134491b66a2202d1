// The framed speech box of advice and descriptions: the text measured and placed beside, above
// or below the point it refers to, the frame, its tail and its fill drawn once into a picture
// of the box's own, the text (and a title) over it. A press closes every open box through the
// hide notifications.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/ui/element/ui_element.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/frame/texture_cache.h"

namespace zu {
class CZuGxSurface;
class CZuTexture;
class CZuUIImage;
class CZuUILabel;
}  // namespace zu

namespace wymr {

// Four 16-bit values: a position and a size.
struct DescriptionRect {
    int16_t x, y, width, height;
};

// How lists and person strips ask their screen for the texts of their boxes.
class DescriptionGiver {
public:
    virtual ~DescriptionGiver() = default;
    // list is the asking list or strip (a screen may hold several). Row n counted from 1;
    // empty when the row has none.
    virtual std::string descriptionForItem(const void* list, int n) = 0;
    // Its width is the width of the list's rows.
    virtual DescriptionRect descriptionSize(const void* list) = 0;
    // The selected row from 0, or -1.
    virtual void descriptionShown(const void* list, int index) {}
};

class DescriptionBox : public zu::CZuUIElement, public CRenderToTextureInterface, public CTextureMngr {
public:
    enum Piece { kLeftTop, kTop, kRightTop, kRight, kRightBottom, kBottom, kLeftBottom, kLeft, kAnchor, kCenter,
                 kPieceCount };
    static constexpr int kLightStyle = 65, kDarkStyle = 71;
    static constexpr int kAutomaticTail = -1;

    // What placement depends on of the screen.
    struct ScreenLayout {
        bool large;
        int32_t deviceClass;
        int32_t designWidth, designHeight;
        static ScreenLayout current();
    };
    // The measured text (and title) placed by side: the box's position and frame size and
    // the text's position.
    struct Placement {
        int32_t x, y, width, height;
        int32_t textX, textY;
    };
    static int32_t wrapWidth(int style, bool large);
    // titleHeight counts only when titled.
    static Placement place(int style, int32_t x, int32_t y, int side, int32_t tailOffset, int32_t textHeight,
                           bool titled, int32_t titleHeight, const ScreenLayout& layout);
    // The piece names of the style ("l_" or "d_" and the piece).
    static std::string pieceName(int style, Piece piece);

    // (x, y) is the point the tail points at, in the holder's coordinates.
    DescriptionBox(const char* text, int style, int32_t x, int32_t y, int side, const char* title, int32_t tailOffset);
    DescriptionBox(const char* text, int style, int32_t x, int32_t y, int side);
    ~DescriptionBox() override;

    const char* GetClassName() const override { return "DescriptionBox"; }
    bool HandleClick(zu::CZuUIEventClick* event) override;
    bool ContainsPoint(zu::CZuVec2 point) const override;
    void renderToTexture() override;
    const char* resumeTraceName() const override { return "DescriptionBox"; }
    // The render-to-texture queue's call: the frame into a new picture.
    void render();

    int32_t tailOffset = 0;
    int style = 0;
    int side = 0;
    zu::CZuUILabel* textLabel = nullptr;
    zu::CZuUILabel* titleLabel = nullptr;
    zu::CZuTexture* textures[kPieceCount] = {};
    zu::CZuSVec2 origin{0, 0};
    zu::CZuSVec2 size{0, 0};
    std::string text;
    zu::CZuUIImage* picture = nullptr;
    const zu::CZuGxSurface* surface() const { return surface_.get(); }

private:
    void loadTextures();
    void queueRender();
    void drawFrame();

    std::unique_ptr<zu::CZuGxSurface> surface_;
    bool labelsAdded_ = false;
};

}  // namespace wymr
