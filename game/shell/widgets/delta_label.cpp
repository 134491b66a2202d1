/*
 * Runs a label through appearing, moving and fading out, driven by OnUpdate. start sets up the
 * fade-in and the move, OnUpdate steps both until the move ends, then turns the same fade tween
 * round to alpha 0 and at last sets finished. The opacity is kept in the text colour: setAlpha
 * writes it there, alpha reads it back, and the outline copies follow it. makeOutline is a
 * separate call that builds the copies from the caption, font and size of that moment.
 */
#include "game/shell/widgets/delta_label.h"

#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/property/ui_property_types.h"
#include "engine/ui/widget/widget_parts.h"

namespace wymr {

namespace {

constexpr zu::CZuSVec2 kOutlineOffsets[CDeltaLabel::kOutlineCount] = {{-1, -1}, {1, -1}, {-1, 0},
                                                                        {1, 0},   {-1, 1}, {0, 1}};
constexpr float kFadeOutSeconds = 1.0f;

}  // namespace

CDeltaLabel::CDeltaLabel() {
    move.bind(this, &PairAnimator::positionOf, &PairAnimator::placeAt);
    fade.setter = [this](int v) { setAlpha(v); };
    fade.getter = [this] { return alpha(); };
    SetUpdatable(true);
    // start takes the current alpha as its starting value, so this zero makes the first fade-in
    // begin unseen.
    setAlpha(0);
}

CDeltaLabel::~CDeltaLabel() {
    zu::CZuUIElementBucketScope bucket;
    for (zu::CZuUIDrawableText*& d : outline) {
        delete d;
        d = nullptr;
    }
}

void CDeltaLabel::setAlpha(int alpha) {
    zu::CZuColour colour{255, 255, 255, 255};
    GetTextColour(this, &colour);
    colour.a = uint8_t(alpha);
    SetTextColour(this, colour);
    for (zu::CZuUIDrawableText* d : outline)
        if (d) d->SetColour({0xFF, 0xFF, 0xFF, uint8_t(alpha)});
}

int CDeltaLabel::alpha() {
    zu::CZuColour colour{255, 255, 255, 255};
    GetTextColour(this, &colour);
    return colour.a;
}

void CDeltaLabel::makeOutline() {
    zu::ZuUIAlignmentH h = zu::kZuUIAlignLeft;
    zu::ZuUIAlignmentV v = zu::kZuUIAlignTop;
    // A label's own text is left-aligned by the text layer's own code when it names none.
    const bool usable = HasStateFlags(kAlive);
    const bool hasH = usable && Properties().GetPropertyAlignH("alignH", &h, true, true);
    if (usable) Properties().GetPropertyAlignV("alignV", &v, false, true);
    const int32_t alignH = hasH ? zu::ZuUIAlignmentForText(h) : 3;
    const int32_t alignV = zu::ZuUIAlignmentForText(v);
    zu::CZuUIElementBucketScope bucket;
    for (int i = 0; i < kOutlineCount; ++i) {
        delete outline[i];
        // Font, caption and size are read once here, so after a change to them makeOutline must
        // run again, which replaces the old copies.
        outline[i] = new zu::CZuUIDrawableText(GetFont(this), GetCaption(), GetSize(), alignH, alignV, false);
        outline[i]->SetPos({kOutlineOffsets[i].x, kOutlineOffsets[i].y});
        outline[i]->SetColour({0xFF, 0xFF, 0xFF, uint8_t(alpha())});
    }
}

void CDeltaLabel::start(float fadeDuration, float delay, float moveDuration, zu::CZuSVec2 startPos,
                        zu::CZuSVec2 endPos) {
    appearing = true;
    fade.delay = delay;
    fade.progress = 0;
    fade.from = alpha();
    fade.to = 255;
    fade.duration = fadeDuration;
    fade.running = true;
    SetPos({startPos.x, startPos.y}, true);
    move.start(endPos, moveDuration);
}

void CDeltaLabel::OnUpdate(int32_t delta) {
    const float b = float(delta) / 20000.0f;
    if (appearing) {
        // The extra step adds up from update to update: with a delta of 1000, b is 0.05, the first
        // step 0.0505 and the second 0.051.
        speedUp += b * 0.01f;
        const float step = speedUp + b;
        // The && keeps the move waiting: it advances only in updates where fade.step returns true.
        if (fade.step(step) && move.advance(step)) {
            fadingOut = true;
            fade.from = alpha();
            fade.to = 0;
            fade.duration = kFadeOutSeconds;
            fade.delay = 0;
            fade.progress = 0;
            fade.running = true;
            appearing = false;
        }
    } else if (fadingOut && fade.step(b)) {
        fadingOut = false;
        finished = true;
    }
}

void CDeltaLabel::RenderContents(zu::ZuUIRenderContext* context) {
    for (zu::CZuUIDrawableText* d : outline) zu::ZuUIRenderDrawable(d, context);
    zu::CZuUILabel::RenderContents(context);
}

}  // namespace wymr
