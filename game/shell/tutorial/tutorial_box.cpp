/*
 * Measures a hint text, lays the box out in its corner, paints its framed background off screen
 * and animates it between full size and a small square. The constructor queues drawFrame, which
 * queues drawIcon when no icon exists yet, so a new box starts on a plain texture. HandleClick
 * only starts the two animators; OnUpdate advances them and swaps caption and texture once both
 * have ended. While the box is still, OnUpdate also compares its position with the corner and
 * moves it back. The two surfaces belong to file-level pointers, not to a box, and each drawFrame
 * sizes the frame surface for its own box.
 */
#include "game/shell/tutorial/tutorial_box.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_surface.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/ui/property/ui_property_types.h"
#include "engine/ui/style/style.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/tutorial/tutorial.h"

namespace wymr {

namespace {

using zu::CZuVec2;

// Narrows to the 16-bit pairs that the animators and texture properties use; values outside -32768
// to 32767 do not survive it.
zu::CZuSVec2 shortPair(CZuVec2 v) { return {int16_t(v.x), int16_t(v.y)}; }

// Alpha, redraw and 8888.
constexpr uint32_t kSurfaceFormat = 70;
// Layout widths, not box widths: the constructor takes off 10 for the box and 24 more for the
// margins. 244 gives a box of 234 with 210 for text, 442 a box of 432 with 408.
constexpr int32_t kSmallLayoutWidth = 244;
constexpr int32_t kLargeLayoutWidth = 244 + 198;
constexpr int32_t kUnboundedHeight = 0xFFF6;
constexpr int32_t kCornerInset = 10;
constexpr int16_t kTextMarginX = 12;

// Top right has no entry, because tutorialCornerOf falls back to it.
struct CornerCode {
    const char* text;
    TutorialCorner corner;
};
constexpr CornerCode kCornerCodes[] = {{"TL", kCornerTopLeft},
                                       {"BL", kCornerBottomLeft},
                                       {"BR", kCornerBottomRight},
                                       {"CR", kCornerCentreRight},
                                       {"BC", kCornerBottomCentre}};

// The nine frame pieces in drawing order.
constexpr const char* kPieceNames[9] = {"g_left_top",  "g_top",         "g_right_top", "g_right", "g_right_bottom",
                                        "g_bottom",    "g_left_bottom", "g_left",      "g_center"};

// Plain pointers: nothing deletes them when the module goes, after the graphics have stopped;
// releaseSurfaces() does, before.
zu::CZuGxSurface* g_frameSurface = nullptr;
zu::CZuGxSurface* g_iconSurface = nullptr;

// Without a resource manager the result is null, which textureSize counts as 0 x 0 and drawCentred
// skips.
zu::CZuTexture* namedTexture(const char* name) {
    zu::CZuResManager* res = zu::ZuResManager();
    return res ? static_cast<zu::CZuTexture*>(res->GetResNamed(name, "CZuTexture", 0)) : nullptr;
}

// Makes the surface w x h (or resizes it) and makes it current; false when it cannot be made.
bool beginSurface(zu::CZuGxSurface*& slot, int32_t w, int32_t h) {
    // Checked before the slot is touched, so a refused size leaves an existing surface as it was.
    if (!zu::g_zuGx || w <= 0 || h <= 0) return false;
    if (!slot) {
        // The slot takes the surface only after Create succeeds; a failure leaves it null and a
        // later call tries again.
        auto surface = std::make_unique<zu::CZuGxSurface>();
        if (!surface->Create(nullptr, w, h, kSurfaceFormat)) return false;
        slot = surface.release();
    } else if (!slot->Resize(w, h)) {
        return false;
    }
    // From here on drawing goes to the surface, so a true result must be followed by endSurface().
    slot->MakeCurrent();
    // Zero alpha keeps whatever the pieces do not cover transparent.
    zu::ZuGxSetColClear(255, 255, 255, 0);
    zu::ZuGxClear(zu::kZuGxClearAll);
    return true;
}

// The flush has to come first: drawing still waiting when the default surface returns would miss
// the texture.
void endSurface() {
    zu::ZuGxFlush();
    zu::ZuGxSurfaceRestoreDefault();
}

CZuVec2 textureSize(const zu::CZuTexture* t) {
    return t ? CZuVec2{int32_t(t->image.width), int32_t(t->image.height)} : CZuVec2{0, 0};
}

// The piece centred at (x, y) with the size given.
void drawCentred(zu::CZuTexture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (t) DrawTextureRect(t, x - w / 2, y - h / 2, w, h);
}

}  // namespace

// The match is exact and case-sensitive, so "tl" or an empty text ends up top right.
TutorialCorner tutorialCornerOf(const std::string& corner) {
    for (const CornerCode& c : kCornerCodes)
        if (corner == c.text) return c.corner;
    return kCornerTopRight;
}

// Keeps 2 pixels clear of the edges. A 234 x 100 box on 1280 x 720 has right 1044 and bottom 618:
// centre right is (1044, 309), bottom centre (522, 618). A box larger than the area gets a
// negative right or bottom and overhangs on the left or top.
CZuVec2 tutorialCornerPosition(TutorialCorner corner, int32_t w, int32_t h, int32_t W, int32_t H) {
    const int32_t right = W - w - 2, bottom = H - h - 2;
    switch (corner) {
        case kCornerTopLeft: return {2, 2};
        case kCornerBottomLeft: return {2, bottom};
        case kCornerBottomRight: return {right, bottom};
        case kCornerCentreRight: return {right, int32_t(float(bottom) / 2.0f + 0.5f)};
        case kCornerBottomCentre: return {right / 2, bottom};
        case kCornerTopRight: break;
    }
    return {right, 2};
}

// Scales the box to screen pixels, finds the corner there and converts the result back to the
// parent's units, so the 2-pixel gap is not scaled. A 200 x 100 box at top right of 1000 x 600,
// with scale 2 and offset 50, counts as 400 x 200, lands at (598, 2) and returns (274, 1).
CZuVec2 tutorialDesignPosition(TutorialCorner corner, int32_t w, int32_t h, int32_t W, int32_t H, float scale,
                               float offset, float offsetY) {
    const float s = scale > 0 ? scale : 1.0f;
    const CZuVec2 at = tutorialCornerPosition(corner, int32_t(std::lround(float(w) * s)),
                                              int32_t(std::lround(float(h) * s)), W, H);
    return {int32_t(std::lround((float(at.x) - offset) / s)), int32_t(std::lround((float(at.y) - offsetY) / s))};
}

CZuVec2 TutorialBox::cornerPlace(TutorialCorner corner, int32_t w, int32_t h) const {
    // The corner is the screens' area's, where the metrics draw the design: the bands below or
    // beside it show no screen. The parent (the root, in the game) may scale and shift its
    // children onto the screen.
    float scale = 1.0f, x = 0.0f, y = 0.0f;
    if (const zu::CZuUIElement* parent = GetParent()) {
        zu::CZuMat2D world;
        parent->GetWorldTransform(&world);
        // The matrix is fixed point with 4096 as 1, so 8192 means a scale of 2. Only m00 is read,
        // which takes the parent to scale both axes alike without turning.
        if (world.m00 > 0) scale = float(world.m00) / 4096.0f;
        x = float(world.translation.x);
        y = float(world.translation.y);
    }
    CZuVec2 area = zu::g_zuGx ? CZuVec2{int32_t(zu::g_zuGx->screenWidth), int32_t(zu::g_zuGx->screenHeight)}
                              : CZuVec2{0, 0};
    float left = 0.0f;
    if (zu::g_zuGx) {
        const ScreenMetrics& metrics = ScreenMetrics::instance();
        // Only metrics measured for this screen say where its design lies.
        if (metrics.longSide() == area.x && metrics.shortSide() == area.y && metrics.scaledDesignWidth() > 0 &&
            metrics.scaledDesignHeight() > 0) {
            // The part of the window the design covers (a design wider than the window overhangs it).
            const int32_t from = std::max(0, metrics.horizontalOffset());
            // An offset of 100 and width of 1080 in a 1280 window give 100 to 1180. An offset of
            // -40 and width of 1360 are cut to 0 to 1280.
            const int32_t to = std::min(area.x, metrics.horizontalOffset() + metrics.scaledDesignWidth());
            area = {to - from, std::min(area.y, metrics.scaledDesignHeight())};
            left = float(from);
        }
    }
    // The corner is computed as if the area began at 0; taking left from the parent's shift moves
    // the result over by the design's real left edge.
    return tutorialDesignPosition(corner, w, h, area.x, area.y, scale, x - left, y);
}

// The parent is noted even during an animation, when nothing is moved; the position check in
// OnUpdate catches up once the box is still. expandedPos_ is refreshed for a folded box too, since
// unfolding aims at it.
void TutorialBox::placeInCorner() {
    placedIn_ = GetParent();
    if (animating_ != kStill) return;
    expandedPos_ = cornerPlace(expandedSize_.x, expandedSize_.y);
    SetPos(collapsed_ ? cornerPlace(collapsedSize_, collapsedSize_) : expandedPos_, false);
}

zu::CZuSVec2 TutorialBox::positionOf(zu::CZuUIElement* box) { return shortPair(box->GetPos()); }
void TutorialBox::placeAt(zu::CZuUIElement* box, zu::CZuSVec2 p) { box->SetPos({p.x, p.y}, false); }
zu::CZuSVec2 TutorialBox::sizeOf(zu::CZuUIElement* box) { return shortPair(box->GetSize()); }
// The cast holds because the animators are bound only to a TutorialBox. Going through applySize
// moves the size limits along with the size.
void TutorialBox::resizeTo(zu::CZuUIElement* box, zu::CZuSVec2 s) {
    static_cast<TutorialBox*>(box)->applySize({s.x, s.y});
}

zu::CZuGxSurface* TutorialBox::frameSurface() { return g_frameSurface; }
zu::CZuGxSurface* TutorialBox::iconSurface() { return g_iconSurface; }

void TutorialBox::releaseSurfaces() {
    delete std::exchange(g_frameSurface, nullptr);
    delete std::exchange(g_iconSurface, nullptr);
}

TutorialBox::TutorialBox(const std::string& text, const std::string& corner)
    : text_(text) {
    position_.bind(this, &TutorialBox::positionOf, &TutorialBox::placeAt);
    size_.bind(this, &TutorialBox::sizeOf, &TutorialBox::resizeTo);
    const bool large = isLargeLayout();
    collapsedSize_ = large ? 60 : 40;
    SetModulatesColour(true);
    const int32_t layoutWidth = large ? kLargeLayoutWidth : kSmallLayoutWidth;
    // Measured at the width the text is drawn in (the box less its margins), or a text that
    // wraps once more than measured runs out of the box.
    const int32_t textWidth = layoutWidth - 10 - 2 * kTextMarginX;
    // The box ends up 30 higher than its text: a measured height of 60 gives a layout of 100 and a
    // box of 90.
    const int32_t layoutHeight = measureText(text.c_str(), fontTrebuchet19, textWidth, kUnboundedHeight, 0, 1).y + 40;
    const CZuVec2 size{layoutWidth - 10, layoutHeight - 10};
    // Must precede cornerPlace, which reads it. There is no parent yet, so this position assumes
    // scale 1 until OnUpdate sees the parent.
    cornerType_ = tutorialCornerOf(corner);
    const CZuVec2 pos = cornerPlace(size.x, size.y);

    zu::CZuTexture* clear = namedTexture("Clear64x64");
    // Stands in until drawFrame has painted the real background.
    setStateTexture(clear, textureSize(clear));
    if (fontTrebuchet19) SetPropertyFont("font", fontTrebuchet19);
    SetPropertyString("caption", text.c_str());
    applySize(size);
    SetSizeToContent(true);
    SetPos(pos, false);
    setMargin(kTextMarginX, 7);
    SetUpdatable(true);
    setAlignment(zu::kZuUIAlignLeft, zu::kZuUIAlignMiddle);
    expandedPos_ = pos;
    expandedSize_ = size;
    for (int i = 0; i < 9; ++i) pieces_[i] = namedTexture(kPieceNames[i]);
    // Comes last because drawFrame reads expandedSize_ and pieces_.
    queueFrame();
}

// A queued holder points at this box, and the queue would call into freed memory if it stayed
// there.
TutorialBox::~TutorialBox() {
    CRenderToTexture::instance().cancelTarget(HolderTargetAddress(this));
    Tutorial::boxDeleted(this);
}

void TutorialBox::applySize(CZuVec2 size) {
    SetSizeMin(size);
    SetSizeMax(size);
    SetSize(size, false);
    storedSize_ = size;
}

// Both button states get the same image, so a press does not change the look. visible is the part
// of the texture shown, in pixels from its top left.
void TutorialBox::setStateTexture(zu::CZuTexture* texture, CZuVec2 visible) {
    for (const char* state : {"buttonUp", "buttonDown"}) {
        auto* set = new zu::CZuUIPropertySet();
        set->SetProperty("drawableType", zu::ZuPropHash{zu::ZuStringHash("image")});
        set->SetProperty("texture", zu::CZuPropertyPtr<zu::CZuTexture>{texture, 0});
        set->SetProperty("uv0", zu::CZuSVec2{0, 0});
        set->SetProperty("uv1", zu::CZuSVec2{int16_t(visible.x), int16_t(visible.y)});
        zu::CZuUIStyle style;
        style.SetInline(set);
        SetProperty(state, style);
    }
}

// Reads the current colour first so that only the alpha changes.
void TutorialBox::setTextAlpha(uint8_t alpha) {
    zu::CZuColour colour{255, 255, 255, 255};
    Properties().GetProperty("textColour", &colour, false, true);
    colour.a = alpha;
    SetProperty("textColour", colour);
}

void TutorialBox::setMargin(int16_t x, int16_t y) { SetProperty("margin", zu::CZuSVec2{x, y}); }

void TutorialBox::setAlignment(int32_t h, int32_t v) {
    SetProperty("alignH", zu::ZuUIAlignmentH(h));
    SetProperty("alignV", zu::ZuUIAlignmentV(v));
}

// The queue owns the holder. renderRequest_ only marks one as outstanding and must be cleared
// whenever the queue runs or cancels it.
void TutorialBox::queueFrame() {
    renderRequest_ = new MethodPtrHolder<TutorialBox>(this, &TutorialBox::drawFrame);
    CRenderToTexture::instance().add(renderRequest_, this);
}

// Takes the corner pieces to be squares of one size, c. With w 234 and c 20 the corners cover 0 to
// 20 and 214 to 234, and the top edge, 194 wide around 117, fills the gap exactly. The centre is
// inset by 15 on each side and drawn last, over the inner rims of the edges.
void TutorialBox::drawPieces(int32_t w, int32_t h) {
    const int32_t c = textureSize(pieces_[0]).x;
    const int32_t in = kCornerInset;
    const CZuVec2 at[4] = {{in, in}, {w - in, in}, {w - in, h - in}, {in, h - in}};
    zu::CZuTexture* corners[4] = {pieces_[0], pieces_[2], pieces_[4], pieces_[6]};
    for (int i = 0; i < 4; ++i) {
        const CZuVec2 s = textureSize(corners[i]);
        drawCentred(corners[i], at[i].x, at[i].y, s.x, s.y);
    }
    drawCentred(pieces_[1], w / 2, in, w - 20 - c, textureSize(pieces_[1]).y);
    drawCentred(pieces_[5], w / 2, h - in, w - 20 - c, textureSize(pieces_[5]).y);
    drawCentred(pieces_[7], in, h / 2, textureSize(pieces_[7]).x, h - 20 - c);
    drawCentred(pieces_[3], w - in, h / 2, textureSize(pieces_[3]).x, h - 20 - c);
    drawCentred(pieces_[8], w / 2, h / 2, w - 30, h - 30);
}

void TutorialBox::drawFrame() {
    // The queue deletes the holder after this call.
    renderRequest_ = nullptr;
    const int32_t w = expandedSize_.x, h = expandedSize_.y;
    // On failure the box keeps its present texture and the icon is not queued either.
    if (!beginSurface(g_frameSurface, w, h)) return;
    drawPieces(w, h);
    endSurface();
    // A tap may have begun folding the box while the request waited; the full-size frame is then
    // no longer wanted.
    if (!collapsed_) setStateTexture(g_frameSurface->texture, expandedSize_);
    // The icon's size depends only on the layout, so one drawing serves later boxes, while the
    // frame is redrawn for each.
    if (!g_iconSurface) {
        renderRequest_ = new MethodPtrHolder<TutorialBox>(this, &TutorialBox::drawIcon);
        CRenderToTexture::instance().add(renderRequest_, this);
    }
}

void TutorialBox::drawIcon() {
    renderRequest_ = nullptr;
    if (!beginSurface(g_iconSurface, collapsedSize_, collapsedSize_)) return;
    drawPieces(collapsedSize_, collapsedSize_);
    endSurface();
    if (collapsed_) setStateTexture(g_iconSurface->texture, {collapsedSize_, collapsedSize_});
}

// Cancelling first prevents a second drawing from a request still queued. With both surfaces gone,
// drawFrame creates its own anew and finds the icon missing, so that is redrawn too.
void TutorialBox::renderToTexture() {
    CRenderToTexture::instance().cancelTarget(HolderTargetAddress(this));
    renderRequest_ = nullptr;
    releaseSurfaces();
    queueFrame();
}

// Returns true for ignored events as well: null, a release, or a tap during the animation.
bool TutorialBox::HandleClick(zu::CZuUIEventClick* event) {
    if (!event || !event->pressed || animating_ != kStill) return true;
    if (collapsed_) {
        animating_ = kUnfolding;
        // The text stays invisible while the size changes; OnUpdate restores its alpha at the end.
        setTextAlpha(0);
        position_.start(shortPair(expandedPos_), kFoldSeconds);
        size_.start(shortPair(expandedSize_), kFoldSeconds);
        // Unfolding shows the frame from the start, whereas folding keeps it until OnUpdate swaps
        // in the icon at the end.
        if (zu::CZuGxSurface* s = frameSurface()) setStateTexture(s->texture, expandedSize_);
        setMargin(kTextMarginX, 12);
    } else {
        const CZuVec2 target = cornerPlace(collapsedSize_, collapsedSize_);
        animating_ = kFolding;
        setTextAlpha(0);
        position_.start(shortPair(target), kFoldSeconds);
        size_.start(shortPair({collapsedSize_, collapsedSize_}), kFoldSeconds);
    }
    // Flips when the animation starts, so it tells where the box is heading, not how it looks now.
    collapsed_ = !collapsed_;
    return true;
}

void TutorialBox::OnUpdate(int32_t delta) {
    // A box given a parent by whoever shows it finds its corner in that parent's space, and
    // keeps to it when that space moves or scales.
    if (GetParent() != placedIn_) placeInCorner();
    if (animating_ == kStill) {
        const CZuVec2 size = collapsed_ ? CZuVec2{collapsedSize_, collapsedSize_} : expandedSize_;
        if (GetParent() && !(GetPos() == cornerPlace(size.x, size.y))) placeInCorner();
        return;
    }
    const float step = float(delta) / 1000.0f;
    // Two separate calls on purpose: joined by && in one condition, the size would stand still in
    // every update that leaves the position unfinished.
    const bool moved = position_.advance(step);
    const bool sized = size_.advance(step);
    if (!moved || !sized) return;
    const bool unfolded = animating_ == kUnfolding;
    animating_ = kStill;
    if (unfolded) {
        // Folding replaced the caption with "?", so the full text is put back from text_.
        SetPropertyString("caption", text_.c_str());
        setAlignment(zu::kZuUIAlignLeft, zu::kZuUIAlignMiddle);
        setTextAlpha(255);
        if (zu::CZuGxSurface* s = frameSurface()) setStateTexture(s->texture, expandedSize_);
        return;
    }
    SetPropertyString("caption", "?");
    setAlignment(zu::kZuUIAlignCentre, zu::kZuUIAlignMiddle);
    applySize({collapsedSize_, collapsedSize_});
    setMargin(2, 2);
    setTextAlpha(255);
    // If the icon is not painted yet, drawIcon sets this texture itself, as collapsed_ is already
    // true.
    if (zu::CZuGxSurface* s = iconSurface()) setStateTexture(s->texture, {collapsedSize_, collapsedSize_});
}

}  // namespace wymr
