/*
 * Measures a text and an optional title, places a framed box by the point it refers to, and paints
 * the frame into a texture shown under the labels. The constructor measures, calls place, creates
 * the labels and queues render. Only render makes the picture and adds the labels as children, so
 * until then the box must delete them itself. origin changes its meaning: first it is the box's
 * position, then, from render on, the frame's inset inside the picture. The side number steers
 * placement and drawing: 0 puts the box right of the point, 1 left, 2 above and 3 below.
 */
#include "game/shell/widgets/description_box.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_surface.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/text/measure_text.h"

namespace wymr {

namespace {

// Indexed by Piece, so the order must match that enum.
constexpr const char* kBoxPieceFormats[DescriptionBox::kPieceCount] = {
    "left_top", "top", "right_top", "right", "right_bottom", "bottom", "left_bottom", "left", "anchor", "center"};
constexpr int32_t kBoxMaxTextHeight = 0x7fff;
constexpr uint32_t kBoxMeasureFlags = 256;
constexpr int32_t kBoxTitleWidth = 203;
constexpr uint32_t kBoxSurfaceFlags = 67;
// The grey of the title.
constexpr zu::CZuColour kBoxTitleColour{0x82, 0x82, 0x82, 0xFF};

// The box's press closes every open box a frame later, whoever holds them.
class HideDescriptionsCall : public PtrHolder {
public:
    // The call keeps no pointer to the box, so it still works when the box is gone by the time it
    // runs.
    void call() override {
        CNotificationCenter& centre = CNotificationCenter::instance();
        centre.postNotification(notifAdviceHideDescription);
        centre.postNotification(notifPickListHideDescription);
    }
};

zu::CZuUILabel* newBoxLabel() {
    zu::CZuUIElementBucketScope bucket;
    return new zu::CZuUILabel();
}

// One textured, alpha-blended quad; the corners in drawing order take the texture's corners
// (0, 0), (0, 1), (1, 1), (1, 0).
void drawBoxQuad(zu::CZuTexture* texture, const zu::CZuSVec2 (&corners)[4]) {
    zu::CZuMaterial* m = zu::ZuGxAllocFrameMaterial();
    auto* v = static_cast<zu::CZuSVec2*>(zu::ZuGxDrawAlloc(4 * sizeof(zu::CZuSVec2)));
    auto* uv = static_cast<zu::CZuSVec2*>(zu::ZuGxDrawAlloc(4 * sizeof(zu::CZuSVec2)));
    auto* colours = static_cast<zu::CZuColour*>(zu::ZuGxDrawAlloc(4 * sizeof(zu::CZuColour)));
    if (!m || !v || !uv || !colours) return;
    // The pieces' own colours, blended as the UI blends its pictures; no culling (the tail's
    // corner orders turn it).
    m->flags |= zu::kMatUnlit;
    m->ambient = 0xffffffffu;
    m->textures[0] = texture;
    m->SetAlphaBlend(4);
    m->SetCullMode(2);
    zu::ZuGxSetMaterial(m);
    static const zu::CZuSVec2 kUVs[4] = {{0, 0}, {0, 4096}, {4096, 4096}, {4096, 0}};
    for (int i = 0; i < 4; ++i) {
        v[i] = corners[i];
        uv[i] = kUVs[i];
        colours[i] = {255, 255, 255, 255};
    }
    static const uint16_t kTriangles[6] = {0, 1, 2, 0, 2, 3};
    zu::ZuGxSetVertStreamScreenSpace(v, 4, 3);
    zu::ZuGxSetUVStream(uv, 0);
    zu::ZuGxSetColStream(colours, 4);
    zu::ZuGxDrawPrims(zu::kZuGxTriangleList, kTriangles, 6);
}

struct BoxBounds {
    int16_t x0, y0, x1, y1;
};

// The corners of a piece centred at (cx, cy): a size of 0 takes the texture's own.
BoxBounds boxPieceBounds(const zu::CZuTexture* t, float cx, float cy, float w, float h) {
    if (w == 0) w = float(t->image.width);
    if (h == 0) h = float(t->image.height);
    // Rounding both edges up keeps a whole size: a piece 5 wide centred at 10 runs from 7.5 to
    // 12.5, which becomes 8 to 13.
    return {int16_t(std::ceil(cx - w / 2)), int16_t(std::ceil(cy - h / 2)), int16_t(std::ceil(cx + w / 2)),
            int16_t(std::ceil(cy + h / 2))};
}

void drawBoxPiece(zu::CZuTexture* t, float cx, float cy, float w = 0, float h = 0) {
    if (!t) return;
    const BoxBounds b = boxPieceBounds(t, cx, cy, w, h);
    drawBoxQuad(t, {{b.x0, b.y0}, {b.x0, b.y1}, {b.x1, b.y1}, {b.x1, b.y0}});
}

// The tail texture points left; the corner order turns it for the other sides.
void drawBoxTail(zu::CZuTexture* t, float cx, float cy, int side) {
    if (!t) return;
    const BoxBounds b = boxPieceBounds(t, cx, cy, 0, 0);
    // The first two corners take the texture's left edge, where the tip is, so they lie on the
    // side the tail must point to: for side 2 they are the two bottom corners and the tip points
    // down.
    switch (side) {
        case 0: drawBoxQuad(t, {{b.x0, b.y0}, {b.x0, b.y1}, {b.x1, b.y1}, {b.x1, b.y0}}); break;
        case 1: drawBoxQuad(t, {{b.x1, b.y1}, {b.x1, b.y0}, {b.x0, b.y0}, {b.x0, b.y1}}); break;
        case 2: drawBoxQuad(t, {{b.x0, b.y1}, {b.x1, b.y1}, {b.x1, b.y0}, {b.x0, b.y0}}); break;
        case 3: drawBoxQuad(t, {{b.x1, b.y0}, {b.x0, b.y0}, {b.x0, b.y1}, {b.x1, b.y1}}); break;
        default: break;
    }
}

}  // namespace

DescriptionBox::ScreenLayout DescriptionBox::ScreenLayout::current() {
    ScreenMetrics& metrics = ScreenMetrics::instance();
    const auto [width, height] = metrics.designSize();
    return {isLargeLayout(), metrics.deviceClass(), width, height};
}

int32_t DescriptionBox::wrapWidth(int style, bool large) {
    const int32_t width = style == kLightStyle ? 203 : style == kDarkStyle ? 200 : 225;
    // On small layouts the width shrinks to four fifths, cut to a whole number: 203 gives 162, 200
    // gives 160 and 225 gives 180.
    return large ? width : int32_t(float(width) * 0.8f);
}

std::string DescriptionBox::pieceName(int style, Piece piece) {
    return std::string(style == kLightStyle ? "l_" : "d_") + kBoxPieceFormats[piece];
}

DescriptionBox::Placement DescriptionBox::place(int style, int32_t x, int32_t y, int side, int32_t tailOffset,
                                                int32_t textHeight, bool titled, int32_t titleHeight,
                                                const ScreenLayout& layout) {
    const int32_t dw = layout.designWidth, dh = layout.designHeight;
    Placement p{};
    p.width = wrapWidth(style, layout.large) + 30;
    p.height = textHeight + 29;
    p.textX = 15;
    p.textY = titled ? 14 + titleHeight - 2 : 14;
    int32_t& x0 = p.x;
    int32_t& y0 = p.y;
    const int32_t w = p.width;
    if (side == 2) {
        // The 10 are the tail's share of the height. On a wide enough large layout, a light box
        // with text 40 high is 233 wide and 79 high; for the point (400, 300) it starts at (284,
        // 221) and ends at the point's height.
        p.height += 10;
        x0 = x - w / 2;
        if (layout.large) {
            if (x0 < -30 && tailOffset != 0) x0 = layout.deviceClass != kDeviceNormal ? 0 : -30;
        } else if (x0 < 0) {
            x0 = 0;
        }
        if (x0 + w > dw) x0 = dw - w - 2;
        y0 = y - p.height;
    } else if (side == 3) {
        p.height += 10;
        x0 = x - w / 2;
        if (x0 < 0) x0 = 0;
        else if (x0 + w > dw) x0 = dw - w - 2;
        y0 = y;
        // The tail is on top here, so the text moves down by the 10 added to the height.
        p.textY += 10;
    } else {
        // Beside the point the frame is 20 narrower. Side 0 moves the text 10 to the right; a side
        // outside 0 to 3 is placed like side 0 but without that move.
        p.width -= 20;
        if (side == 1) {
            x0 = x - p.width - 67;
        } else {
            x0 = x;
            if (side == 0) p.textX += 10;
        }
        const int32_t h = p.height;
        y0 = y - h / 2;
        // Only the bottom is held here: a box 80 high at y 500 on a screen 520 high moves from 460
        // to 438. A negative y0 is left to the constructor, which handles it for an automatic
        // tail.
        if (y0 + h > dh) y0 = dh - h - 2;
        if (x0 < 0) x0 = 2;
        else if (x0 + p.width > dw) x0 = dw - p.width - 2;
    }
    // This comes after the clamps, so the box may pass the left edge by the offset. For side 2
    // drawFrame moves the tail right by the same amount, which keeps it at the same place on the
    // screen.
    if (tailOffset > 0) x0 -= tailOffset;
    return p;
}

DescriptionBox::DescriptionBox(const char* text, int style, int32_t x, int32_t y, int side)
    : DescriptionBox(text, style, x, y, side, nullptr, 0) {}

DescriptionBox::DescriptionBox(const char* boxText, int boxStyle, int32_t x, int32_t y, int boxSide,
                               const char* title, int32_t offset)
    : tailOffset(offset), style(boxStyle), side(boxSide), text(boxText ? boxText : "") {
    const ScreenLayout layout = ScreenLayout::current();
    const int32_t w0 = wrapWidth(style, layout.large);
    const int32_t textHeight = measureText(text.c_str(), fontTrebuchet19, w0, kBoxMaxTextHeight, 0, kBoxMeasureFlags).y;
    const bool titled = title && *title;
    const int32_t titleHeight =
        titled ? measureText(title, fontTrebuchet19B, kBoxTitleWidth, kBoxMaxTextHeight, 0, kBoxMeasureFlags).y : 0;
    const Placement p = place(style, x, y, side, tailOffset, textHeight, titled, titleHeight, layout);
    SetPos({p.x, p.y}, true);
    SetSize({p.width, p.height}, true);
    // A box reaching above the top moves down to 0 and its tail moves up by as much, so that it
    // still points at the same height. The limit keeps the tail clear of the corner: at height
    // 100, a ty of -20 gives -20, but -45 gives 15 - 50 = -35.
    if (tailOffset == kAutomaticTail) {
        zu::CZuMat2D world;
        GetWorldTransform(&world);
        const int32_t ty = world.translation.y;
        if (ty < 0) {
            tailOffset = ty;
            if (std::abs(ty) > p.height / 2 - 10) tailOffset = int32_t(15.0f - float(p.height) / 2);
            SetPos({p.x, 0}, true);
        }
    }
    origin = {int16_t(p.x), int16_t(p.y)};
    size = {int16_t(p.width), int16_t(p.height)};

    const zu::CZuColour colour = style == kLightStyle ? zu::CZuColour{0, 0, 0, 255} : zu::CZuColour{255, 255, 255, 255};
    textLabel = newBoxLabel();
    textLabel->SetCaption(text.c_str());
    textLabel->SetPos({p.textX, p.textY}, true);
    textLabel->SetSizeToContent(true);
    textLabel->SetSizeMax({w0, 3 * textHeight});
    if (fontTrebuchet19) zu::CZuUILabel::SetFont(textLabel, fontTrebuchet19);
    textLabel->SetProperty("margin", zu::CZuSVec2{0, 0});
    zu::CZuUILabel::SetTextColour(textLabel, colour);
    loadTextures();
    if (titled) {
        titleLabel = newBoxLabel();
        titleLabel->SetPos({p.textX, 12}, true);
        titleLabel->SetSize({kBoxTitleWidth, titleHeight}, true);
        if (fontTrebuchet19B) zu::CZuUILabel::SetFont(titleLabel, fontTrebuchet19B);
        zu::CZuUILabel::SetTextColour(titleLabel, kBoxTitleColour);
        titleLabel->SetCaption(title);
    }
    queueRender();
}

DescriptionBox::~DescriptionBox() {
    // The queued call holds a bare pointer to this box, so it must go before anything is torn
    // down.
    CRenderToTexture::instance().cancelTarget(dynamic_cast<const void*>(this));
    if (!labelsAdded_) {
        // Not rendered yet: the labels are not children to go with the box.
        delete textLabel;
        delete titleLabel;
    }
    // The picture goes before the texture it shows.
    DestroyChildren();
    picture = nullptr;
    textLabel = titleLabel = nullptr;
    surface_.reset();
}

void DescriptionBox::loadTextures() {
    for (int i = 0; i < kPieceCount; ++i) textures[i] = screenGroupTexture(pieceName(style, Piece(i)).c_str());
}

void DescriptionBox::queueRender() {
    CRenderToTexture::instance().add(new MethodPtrHolder<DescriptionBox>(this, &DescriptionBox::render), this);
}

void DescriptionBox::renderToTexture() {
    loadTextures();
    queueRender();
}

bool DescriptionBox::HandleClick(zu::CZuUIEventClick* event) {
    if (!event || !event->pressed) return false;
    // The notifications go out after this handler has returned, since a receiver may delete the
    // box.
    CDeferredCalls::instance().add(new HideDescriptionsCall(), 0);
    return true;
}

bool DescriptionBox::ContainsPoint(zu::CZuVec2 p) const {
    // After render, side 3 with a size of 233 by 79 covers 0 to 243 across and 0 to 99 down, both
    // ends included.
    return 0 <= p.x && p.x <= origin.x + size.x && 0 <= p.y && p.y <= origin.y + size.y;
}

void DescriptionBox::render() {
    const bool tailed = side >= 0 && side <= 3;
    switch (side) {
        case 0: origin = {20, 10}; break;
        case 1:
        case 2: origin = {10, 10}; break;
        case 3: origin = {10, 20}; break;
        // Without a tail the frame starts at the picture's corner: the box's own position
        // would put it outside the picture.
        default: origin = {0, 0}; break;
    }
    // The 30 make room for the tail: side 0 with a frame 213 wide gets a picture 243 wide, with
    // the frame at 20 and 10 left over on the right.
    const int32_t margin = tailed ? 30 : 0;
    const int32_t width = size.x + margin, height = size.y + margin;
    // The old picture stays shown until the new one exists.
    auto next = std::make_unique<zu::CZuGxSurface>();
    // On failure the old picture and surface stay; if there was no picture yet, the labels are not
    // added either, so no text shows until a later render succeeds.
    if (!next->Create(nullptr, width, height, kBoxSurfaceFlags)) return;
    next->MakeCurrent();
    zu::ZuGxSetColClear(255, 255, 255, 0);
    zu::ZuGxClear(zu::kZuGxClearAll);
    drawFrame();
    // The draws must reach the new surface before the default one is current again.
    zu::ZuGxFlush();
    zu::ZuGxSurfaceRestoreDefault();
    if (picture) {
        picture->SetTexture(next->texture);
        picture->SetSize({width, height}, true);
        picture->SetSizeMin({width, height});
        picture->SetSizeMax({width, height});
    } else {
        {
            zu::CZuUIElementBucketScope bucket;
            picture = new zu::CZuUIImage();
        }
        picture->SetSizeToContent(true);
        picture->SetTexture(next->texture);
        AddChild(picture);
        if (titleLabel) AddChild(titleLabel);
        AddChild(textLabel);
        labelsAdded_ = true;
    }
    // Replaced last, because the picture showed the old surface's texture until SetTexture above.
    surface_ = std::move(next);
}

void DescriptionBox::drawFrame() {
    zu::CZuTexture* const* t = textures;
    const float ox = origin.x, oy = origin.y, W = size.x, H = size.y;
    const float g = t[kLeftTop] ? float(t[kLeftTop]->image.width) : 0;
    const float h = g / 2, l = g / 4, m = 3 * g / 2, tail = float(tailOffset);
    const float u = (H / 2 - g) / 2, c = (W / 2 - g) / 2;
    drawBoxPiece(t[kLeftTop], ox, oy);
    drawBoxPiece(t[kRightTop], ox + W, oy);
    drawBoxPiece(t[kRightBottom], ox + W, oy + H);
    drawBoxPiece(t[kLeftBottom], ox, oy + H);
    drawBoxPiece(t[kCenter], ox + W / 2, oy + H / 2, W - 10, H - 10);
    // The two pieces of a side edge around its tail, at x.
    auto splitSideEdge = [&](zu::CZuTexture* edge, float x) {
        // A centred tail sits in a gap 2g long: with g 10 and H 100, the pieces run from 5 to 40
        // and from 60 to 95 below oy.
        if (tailOffset == 0) {
            drawBoxPiece(edge, x, oy + u + l, g, 2 * u - h);
            drawBoxPiece(edge, x, oy + H - u - l, g, 2 * u - h);
        } else {
            // These centres leave oy out and count g in its place, so the pieces and the tail line
            // up when g equals the inset of 10. With g 10, H 100 and tail -20, the pieces run from
            // 15 to 30 and from 50 to 105, and the tail is centred on 40.
            const float o = H / 2 + tail;
            drawBoxPiece(edge, x, (o + m) / 2, g, o - m);
            drawBoxPiece(edge, x, 2 * g + o + (H - o - m) / 2, g, H - o - m);
        }
    };
    if (side == 0) {
        splitSideEdge(t[kLeft], ox);
        drawBoxTail(t[kAnchor], ox - h, oy + H / 2 + tail, 0);
    } else {
        drawBoxPiece(t[kLeft], ox, oy + H / 2, g, H - g);
    }
    if (side == 2) {
        if (tailOffset == 0) {
            drawBoxPiece(t[kBottom], ox + c + l, oy + H, 2 * c - h, g);
            drawBoxPiece(t[kBottom], ox + W - c - l, oy + H, 2 * c - h, g);
        } else {
            drawBoxPiece(t[kBottom], ox + W / 2, oy + H, W - h, g);
        }
        drawBoxTail(t[kAnchor], ox + W / 2 + tail, oy + H + h, 2);
    } else {
        drawBoxPiece(t[kBottom], ox + W / 2, oy + H, W - g, 0);
    }
    if (side == 1) {
        splitSideEdge(t[kRight], ox + W);
        drawBoxTail(t[kAnchor], ox + W + h, oy + H / 2 + tail, 1);
    } else {
        drawBoxPiece(t[kRight], ox + W, oy + H / 2, g, H - g);
    }
    if (side == 3) {
        // Here the tail stays in the middle whatever tailOffset is.
        drawBoxPiece(t[kTop], ox + c + l, oy, 2 * c - h, g);
        drawBoxPiece(t[kTop], ox + W - c - l, oy, 2 * c - h, g);
        drawBoxTail(t[kAnchor], ox + W / 2, oy - h, 3);
    } else {
        drawBoxPiece(t[kTop], ox + W / 2, oy, W - g, 0);
    }
}

}  // namespace wymr
