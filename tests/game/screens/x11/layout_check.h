// What a player sees wrong on a shown screen, read from its element tree and its pixels: a
// text that needs more room than its element gives it or runs out of the screen or out of
// a clipping parent that cannot scroll, two texts drawn over each other, a pop-up (tutorial
// box, speech box) over an enabled button or out of the screen, and a text whose colour
// stands less than 4.5 : 1 from what is behind it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/objects/managed.h"
#include "engine/gx/font/gx_font.h"
#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/scroll/ui_scrollable_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/tutorial/tutorial_box.h"
#include "game/shell/widgets/description_box.h"
#include "game/shell/widgets/pressable.h"

namespace zu::test {

// The window's pixels, RGB top-down, and its size.
struct ScreenPixels {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
};

class LayoutCheck {
public:
    // Names to tell elements by in the faults (elements keep only their names' hashes).
    void AddNames(const std::vector<std::string>& names) {
        for (const std::string& n : names) names_[ZuStringHash(n.c_str())] = n;
    }
    // root: the element drawn over the whole window (the root controller, with its transform).
    std::vector<std::string> Faults(CZuUIElement* root, const ScreenPixels& pixels) {
        pixels_ = &pixels;
        texts_.clear();
        popups_.clear();
        buttons_.clear();
        faults_.clear();
        for (uint32_t i = 0; i < root->GetNumChildren(); ++i) {
            CZuUIElement* layer = root->GetChild(i);
            if (layer && layer->IsVisible()) Walk(layer, int(i), {0, 0, pixels.width, pixels.height}, nullptr);
        }
        CheckOverlaps();
        CheckPopups();
        for (const Text& t : texts_)
            if (t.checkContrast && !Covered(t)) CheckContrast(t.element, t.caption, t.colour, t.rect, t.minContrast);
        return faults_;
    }

private:
    static constexpr int kPopupLayers = 1000;
    struct Text {
        CZuUIElement* element;
        int layer;
        CZuUIRect rect;  // window pixels, clipped
        std::string caption;
        CZuColour colour;
        bool checkContrast;
        double minContrast;
    };
    struct Popup {
        CZuUIElement* element;
        int layer;
        CZuUIRect rect;
        const char* kind;  // null: a shade, held to no rule of its own
    };
    struct Button {
        CZuUIElement* element;
        int layer;
        CZuUIRect rect;
    };

    // The element's own frame in the window: a scrolling view shifts its children, not itself.
    static CZuMat2D WorldOf(const CZuUIElement* e) {
        CZuMat2D m;
        e->CZuUIElement::GetWorldTransform(&m);
        return m;
    }
    std::string Name(const CZuUIElement* e) const {
        const auto n = names_.find(e->NameHash());
        const char* c = e->GetClassName();
        return std::string(c ? c : "?") + (n == names_.end() ? "" : " \"" + n->second + "\"");
    }
    // The element and its nearest named ancestor.
    std::string Path(const CZuUIElement* e) const {
        std::string p = Name(e);
        for (const CZuUIElement* up = e->GetParent(); up && up->GetParent(); up = up->GetParent())
            if (const auto n = names_.find(up->NameHash()); n != names_.end()) return n->second + " > " + p;
        return p;
    }
    static std::string Rect(const CZuUIRect& r) {
        return std::to_string(r.w) + "x" + std::to_string(r.h) + " at " + std::to_string(r.x) + "," + std::to_string(r.y);
    }
    void Fault(std::string what) { faults_.push_back(std::move(what)); }

    // Whether the element and every ancestor up to the layer are drawn fully opaque: greyed
    // parts (a disabled row, a faded option) are not held to the contrast rule.
    static bool Opaque(const CZuUIElement* e) {
        for (; e; e = e->GetParent())
            if (e->GetColour().a < 255) return false;
        return true;
    }

    struct PartCollector : CZuUIElementVisitor {
        std::vector<CZuUIDrawableText*> texts;
        void VisitContents(CZuUIElement*, void* part) override {
            if (auto* t = dynamic_cast<CZuUIDrawableText*>(static_cast<IZuUIDrawable*>(part))) texts.push_back(t);
        }
    };

    void Walk(CZuUIElement* e, int layer, CZuUIRect clip, const CZuUIElement* clipOwner) {
        if (!e->IsVisible()) return;
        const CZuMat2D world = WorldOf(e);
        const CZuUIRect box = CZuUIRect(0, 0, e->GetSize().x, e->GetSize().y).BoundsUnder(world);
        // A pop-up lies over its screen: its texts are compared among themselves only.
        const bool tutorial = dynamic_cast<wymr::TutorialBox*>(e) != nullptr;
        if (tutorial) popups_.push_back({e, layer, box, "tutorial box"});
        // An alert shades the whole screen under its panel, and is meant to.
        if (dynamic_cast<wymr::CMessageView*>(e)) popups_.push_back({e, layer, {0, 0, pixels_->width, pixels_->height}, nullptr});
        // The frame, its corners centred on the rendered origin (half a 10-pixel corner out).
        if (auto* d = dynamic_cast<wymr::DescriptionBox*>(e))
            popups_.push_back(
                {d, layer, CZuUIRect(d->origin.x - 5, d->origin.y - 5, d->size.x + 10, d->size.y + 10).BoundsUnder(world),
                 "speech box"});
        if (!popups_.empty() && popups_.back().element == e) layer = kPopupLayers + int(popups_.size());
        if (!tutorial && wymr::isPressable(e)) {
            CZuUIRect r = box;
            r.Intersect(clip);
            if (!r.IsEmpty()) buttons_.push_back({e, layer, r});
            // A button may hide its outer border a pixel past the edge.
            CZuUIRect onScreen = box;
            onScreen.Intersect({-2, -2, pixels_->width + 4, pixels_->height + 4});
            if (onScreen != box && !box.IsEmpty() && !(clipOwner && Scrolls(clipOwner))) Fault(Path(e) + " (" + Rect(box) + ") runs out of the screen");
        }
        PartCollector parts;
        e->AcceptContents(&parts);
        for (CZuUIDrawableText* t : parts.texts) CheckText(e, t, world, layer, clip, clipOwner);
        const bool clips = e->GetBoolFlag(CZuUIElement::kClipped) || dynamic_cast<CZuUIScrollableView*>(e);
        if (clips) {
            clip.Intersect(box);
            clipOwner = e;
        }
        for (uint32_t i = 0; i < e->GetNumChildren(); ++i) Walk(e->GetChild(i), layer, clip, clipOwner);
    }

    // A clipping parent that scrolls lets its rows run out of sight, as far as it can scroll.
    static bool Scrolls(const CZuUIElement* owner) {
        auto* view = dynamic_cast<const CZuUIScrollableView*>(owner);
        if (!view) return false;
        const CZuVec2 end = view->ClampScrollPosition({1 << 20, 1 << 20});
        return end.x > 0 || end.y > 0;
    }

    void CheckText(CZuUIElement* e, CZuUIDrawableText* t, const CZuMat2D& world, int layer, const CZuUIRect& clip,
                   const CZuUIElement* clipOwner) {
        const char* caption = t->caption.Text();
        if (!t->font || !caption || !*caption) return;
        const std::string text = caption;
        // What the whole text needs at the width it is given: wrapped, or on one line.
        const CZuVec2 area = t->GetSize();
        const CZuVec2 need = t->oneLine ? t->naturalSize
                                        : wymr::measureText(caption, t->font, area.x, 0x7fff, 0, 0);
        // From where the text starts to its element's edge: a margin may take the overhang.
        const CZuVec2 room{std::max(area.x, e->GetSize().x - t->GetPos().x), e->GetSize().y - t->GetPos().y};
        if (need.x > room.x + 1 || need.y > room.y + 1)
            Fault("\"" + text + "\" (" + Path(e) + ") needs " + std::to_string(need.x) + "x" + std::to_string(need.y) +
                  " but has " + std::to_string(room.x) + "x" + std::to_string(room.y));
        CZuUIRect own;
        t->GetRect(&own);
        const CZuUIRect inWindow = own.BoundsUnder(world);
        CZuUIRect seen = inWindow;
        seen.Intersect(clip);
        if (seen != inWindow && !(clipOwner && Scrolls(clipOwner)))
            Fault("\"" + text + "\" (" + Path(e) + ") is cut: " + Rect(inWindow) + " shows " +
                  (seen.IsEmpty() ? std::string("nothing") : Rect(seen)) +
                  (clipOwner ? " in " + Name(clipOwner) : " on the screen"));
        if (seen.IsEmpty()) return;
        // A control that cannot be pressed is greyed on purpose, yet must be seen (3 : 1).
        const bool greyed = dynamic_cast<CZuUIButton*>(e) && !wymr::isPressable(e);
        texts_.push_back({e, layer, seen, text, t->GetColour(), Opaque(e) && t->GetColour().a == 255, greyed ? 3.0 : 4.5});
    }

    static double Luminance(uint8_t r, uint8_t g, uint8_t b) {
        auto lin = [](uint8_t c) {
            const double v = c / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    }

    // Behind the text: the commonest colour in its rectangle once the glyphs' own colour is
    // left out (coarse bins, so that a gradient counts as one colour), averaged over its bin.
    void CheckContrast(CZuUIElement* e, const std::string& text, CZuColour fg, const CZuUIRect& r, double least) {
        struct Bin {
            int count = 0;
            long r = 0, g = 0, b = 0;
        };
        std::map<uint32_t, Bin> bins;
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, pixels_->height); ++y)
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, pixels_->width); ++x) {
                const uint8_t* p = &pixels_->rgb[(size_t(y) * size_t(pixels_->width) + size_t(x)) * 3];
                if (std::abs(p[0] - fg.r) < 48 && std::abs(p[1] - fg.g) < 48 && std::abs(p[2] - fg.b) < 48) continue;
                Bin& bin = bins[uint32_t(p[0] >> 4) << 8 | uint32_t(p[1] >> 4) << 4 | uint32_t(p[2] >> 4)];
                ++bin.count, bin.r += p[0], bin.g += p[1], bin.b += p[2];
            }
        // All of it the text's colour: the text stands on its own colour.
        CZuColour bg = fg;
        if (!bins.empty()) {
            const Bin& b = std::max_element(bins.begin(), bins.end(), [](const auto& x, const auto& y) {
                               return x.second.count < y.second.count;
                           })->second;
            bg = {uint8_t(b.r / b.count), uint8_t(b.g / b.count), uint8_t(b.b / b.count), 255};
        }
        const double a = Luminance(fg.r, fg.g, fg.b), b = Luminance(bg.r, bg.g, bg.b);
        const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
        if (ratio < least) {
            char c[96];
            std::snprintf(c, sizeof(c), " has contrast %.1f (text %02x%02x%02x on %02x%02x%02x)", ratio, fg.r, fg.g,
                          fg.b, bg.r, bg.g, bg.b);
            Fault("\"" + text + "\" (" + Path(e) + ")" + c);
        }
    }

    // Under a pop-up of another layer (a tutorial or speech box) a text is not seen at all.
    bool Covered(const Text& t) const {
        for (const Popup& p : popups_)
            if (p.layer != t.layer && !p.element->IsAncestorOf(t.element) && p.rect.Overlaps(t.rect)) return true;
        return false;
    }

    static bool Related(const CZuUIElement* a, const CZuUIElement* b) {
        return a == b || a->IsAncestorOf(b) || b->IsAncestorOf(a);
    }

    void CheckOverlaps() {
        for (size_t i = 0; i < texts_.size(); ++i)
            for (size_t j = i + 1; j < texts_.size(); ++j) {
                const Text &a = texts_[i], &b = texts_[j];
                if (a.layer != b.layer || Related(a.element, b.element)) continue;
                CZuUIRect both = a.rect;
                both.Intersect(b.rect);
                if (both.w > 1 && both.h > 1 && !both.IsEmpty())
                    Fault("\"" + a.caption + "\" (" + Path(a.element) + ") overlaps \"" + b.caption + "\" (" +
                          Path(b.element) + ")");
            }
    }

    void CheckPopups() {
        const CZuUIRect screen(0, 0, pixels_->width, pixels_->height);
        for (const Popup& p : popups_) {
            if (!p.kind) continue;
            CZuUIRect in = p.rect;
            in.Intersect(screen);
            if (in != p.rect) Fault(std::string("the ") + p.kind + " (" + Rect(p.rect) + ") runs out of the screen");
            for (const Button& b : buttons_) {
                if (p.element->IsAncestorOf(b.element)) continue;
                // A speech box speaks for its screen only; the tutorial box lies over all.
                if (p.layer != b.layer && !dynamic_cast<wymr::TutorialBox*>(p.element)) continue;
                if (p.rect.Overlaps(b.rect)) Fault(std::string("the ") + p.kind + " covers " + Path(b.element));
            }
        }
    }

    std::map<uint32_t, std::string> names_;
    const ScreenPixels* pixels_ = nullptr;
    std::vector<Text> texts_;
    std::vector<Popup> popups_;
    std::vector<Button> buttons_;
    std::vector<std::string> faults_;
};

}  // namespace zu::test
