// What a player sees wrong on a shown screen, read from its element tree in drawing order and
// from its pixels. A fault is:
// - a text that needs more room than its element gives it;
// - a picture that did not load (a white box);
// - a text, a button or a picture cut by the window's edge or by a clipping parent (a view
//   that scrolls may hide a row wholly, or scroll a text taller than itself; a map's view,
//   which pans, may cut the names painted into the map), and a text or a button on the
//   frame painted along the border of the picture it stands on (FramedPictures);
// - a text over another text or a button, whatever their parents; a button over a button;
//   the names a map paints count as texts;
// - a text under an opaque picture drawn after it; a text or a button under a tutorial box,
//   or drawn over any pop-up (a tutorial box, a speech box) not its own; a button under a
//   speech box (the advisor's word may lie over its screen's texts: the next tap closes it);
// - a pop-up outside the screens' design area (the band below or beside it is no screen);
// - an overlay (an alert, the battle results, the saga over a story screen) that does not
//   cover the whole window; what lies under an overlay is held to no other rule;
// - a screen whose texts and buttons span less than half its width or height (an overlay:
//   half of its panel, its pictures but the shade);
// - a text below 4.5 : 1 against what is behind it, greyed ones included (a faded one is
//   judged by its own colour, see CheckContrast); a text in one of the game's secondary
//   colours (SecondaryTextColour) below 3 : 1.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/objects/managed.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font.h"
#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/scroll/ui_scrollable_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_checkbox.h"
#include "engine/ui/widget/ui_label.h"
#include "engine/ui/widget/ui_slider.h"
#include "engine/ui/widget/widget_parts.h"
#include "game/screens/battle/battle_results_controller.h"
#include "game/screens/map/map_view.h"
#include "game/screens/saga/saga_controller.h"
#include "game/screens/saga/saga_view.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/texture_cache.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/tutorial/tutorial_box.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/description_box.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/ui_button.h"

namespace zu::test {

// The window's pixels, RGB top-down, and its size.
struct ScreenPixels {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
};

// A picture with a frame painted along its border or words painted on it: its path in the
// data folder, the frame's width as a share of the picture's width and height, and whether it
// bears words (a picture that says something is a screen's content, not its ground).
struct FramedPicture {
    std::string path;
    float insetX = 0, insetY = 0;
    bool captioned = false;
};

// Our picture sources whose outer border is one `frame` line (or a few nested ones from the
// edge inwards), by the path the game loads them from: data/textures/X.txt is
// WyMr/textures/X.png, data/saga/X.txt WyMr/textures/Common/X.png, data/controls/X.txt
// WyMr/textures/Controls/X.png and data/pictures/P.txt P.
inline std::vector<FramedPicture> FramedPictures(const std::filesystem::path& data) {
    namespace fs = std::filesystem;
    std::vector<FramedPicture> framed;
    auto read = [&](const fs::path& source, const std::string& path) {
        std::ifstream in(source);
        int w = 0, h = 0, inset = 0;
        bool captioned = false;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string word;
            words >> word;
            if (word == "size") words >> w >> h;
            if (word == "caption") captioned = true;
            if (word != "frame" || w <= 0 || h <= 0) continue;
            int x = -1, y = -1, fw = 0, fh = 0, t = 0;
            words >> x >> y >> fw >> fh >> t;
            // A frame from the edge inwards, or one that goes on where the last one ended.
            if (x == y && x <= inset && fw == w - 2 * x && fh == h - 2 * y) inset = std::max(inset, x + t);
        }
        if ((inset > 0 || captioned) && w > 0 && h > 0)
            framed.push_back({path, float(inset) / float(w), float(inset) / float(h), captioned});
    };
    const struct {
        const char* folder;
        const char* prefix;  // of the loaded path
        const char* ending;  // that replaces ".txt"
    } sources[] = {
        {"textures", "WyMr/textures/", ".png"},
        {"saga", "WyMr/textures/Common/", ".png"},
        {"controls", "WyMr/textures/Controls/", ".png"},
        {"pictures", "", ""},
    };
    for (const auto& source : sources)
        for (const auto& e : fs::recursive_directory_iterator(data / source.folder)) {
            if (e.path().extension() != ".txt") continue;
            std::string rel = fs::relative(e.path(), data / source.folder).generic_string();
            read(e.path(), source.prefix + rel.substr(0, rel.size() - 4) + source.ending);
        }
    return framed;
}

class LayoutCheck {
public:
    // Names to tell elements by in the faults (elements keep only their names' hashes).
    void AddNames(const std::vector<std::string>& names) {
        for (const std::string& n : names) names_[ZuStringHash(n.c_str())] = n;
    }
    void SetFramedPictures(std::vector<FramedPicture> framed) { framedPictures_ = std::move(framed); }

    // root: the element drawn over the whole window (the root controller, with its
    // transform); screen: the window's rectangle that the screens' design area takes.
    std::vector<std::string> Faults(CZuUIElement* root, const ScreenPixels& pixels, const CZuUIRect& screen) {
        pixels_ = &pixels;
        screen_ = screen;
        window_ = CZuUIRect(0, 0, pixels.width, pixels.height);
        texts_.clear(), buttons_.clear(), pictures_.clear(), popups_.clear(), overlays_.clear(), layers_.clear();
        openers_.clear();
        pending_.clear();
        faults_.clear();
        order_ = 0;
        framed_.clear();
        if (wymr::CTextureCache* cache = wymr::CTextureCache::existing())
            for (const FramedPicture& f : framedPictures_)
                if (CZuTexture* t = cache->find(f.path)) framed_[t] = f;
        for (CZuUIElement* layer : Drawn(root)) Walk(layer, window_, nullptr, nullptr, nullptr);
        // An overlay hides what was drawn before it; the topmost one counts.
        beneath_ = 0;
        for (const Overlay& o : overlays_) beneath_ = std::max(beneath_, o.order);
        // A row's box lies over the rows of its own list, as its tail points at the row, and it
        // rises over the filter above them: the list's filters are the ones beside the list.
        for (Popup& p : popups_)
            if (const auto o = openers_.find(p.element); o != openers_.end()) {
                p.list = o->second->GetParent();
                const CZuUIElement* view = p.list;
                while (view && !dynamic_cast<const wymr::PickListView*>(view)) view = view->GetParent();
                if (view && view->GetParent())
                    for (CZuUIElement* c : Drawn(view->GetParent()))
                        if (dynamic_cast<wymr::ListFilter*>(c)) p.filters.push_back(c);
            }
        CheckOverlays();
        CheckTexts();
        CheckButtons();
        CheckPopups();
        CheckFill();
        for (const Text& t : texts_)
            if (Seen(t) && !t.painted && !Hidden(t)) CheckContrast(t);
        return faults_;
    }

private:
    struct Popup {
        CZuUIElement* element;
        int order;
        CZuUIRect rect;
        const char* kind;
        const CZuUIElement* list = nullptr;  // a row's box: the list of the row that opened it
        std::vector<const CZuUIElement*> filters;  // and that list's filters
    };
    struct Overlay {
        CZuUIElement* element;
        int order;
    };
    // Where an item is drawn: its element, its turn, and the pop-up or overlay it belongs to.
    struct Item {
        CZuUIElement* element;
        int order;
        CZuUIRect rect;  // window pixels, clipped
        const Popup* popup;
        const Overlay* overlay;
    };
    struct Text : Item {
        std::string caption;
        CZuColour colour;
        int alpha;  // as drawn: the text's, its element's and the modulating parents' alpha
        CZuUIRect lines;  // its line boxes, clipped (rect: the part of them that holds ink)
        bool painted = false;  // painted into a picture, in its own outline: no contrast to judge
    };
    struct Picture : Item {
        CZuUIRect box;  // unclipped
        bool opaque;
        const FramedPicture* frame;
        bool inClip;  // under a clipping parent, which cuts it instead of the window
    };
    struct Layer {
        CZuUIElement* element;
        int order;
    };
    // A fault found while walking, kept until the overlays are known (CheckOverlays): what an
    // overlay hides is held to no rule.
    struct Pending {
        int order;
        const Overlay* overlay;
        std::string what;
    };

    // The element's visible children in the order they are drawn (by slot, then by index).
    static std::vector<CZuUIElement*> Drawn(const CZuUIElement* e) {
        std::vector<CZuUIElement*> children;
        for (uint32_t i = 0; i < e->GetNumChildren(); ++i)
            if (CZuUIElement* c = e->GetChild(i); c && c->IsVisible()) children.push_back(c);
        std::stable_sort(children.begin(), children.end(),
                         [](const CZuUIElement* a, const CZuUIElement* b) { return a->GetSlot() < b->GetSlot(); });
        return children;
    }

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
    std::string Said(const Text& t) const { return "\"" + t.caption + "\" (" + Path(t.element) + ")"; }
    static std::string Rect(const CZuUIRect& r) {
        return std::to_string(r.w) + "x" + std::to_string(r.h) + " at " + std::to_string(r.x) + "," + std::to_string(r.y);
    }
    void Fault(std::string what) {
        if (std::find(faults_.begin(), faults_.end(), what) == faults_.end()) faults_.push_back(std::move(what));
    }

    // The alpha the element draws its parts with: its own, times each parent's that modulates.
    static int DrawnAlpha(const CZuUIElement* e) {
        int a = e->GetColour().a;
        for (const CZuUIElement* up = e; up->GetBoolFlag(CZuUIElement::kModulatesColour) && up->GetParent();) {
            up = up->GetParent();
            a = a * up->GetColour().a / 255;
        }
        return a;
    }

    struct PartCollector : CZuUIElementVisitor {
        std::vector<CZuUIDrawableText*> texts;
        std::vector<CZuUIDrawableImage*> images;
        void VisitContents(CZuUIElement*, void* part) override {
            auto* d = static_cast<IZuUIDrawable*>(part);
            if (auto* t = dynamic_cast<CZuUIDrawableText*>(d)) texts.push_back(t);
            else if (auto* i = dynamic_cast<CZuUIDrawableImage*>(d)) images.push_back(i);
        }
    };

    static bool IsOverlay(const CZuUIElement* e) {
        if (dynamic_cast<const wymr::CMessageView*>(e) || dynamic_cast<const wymr::BattleResultsController*>(e))
            return true;
        // The saga shown over another screen (a story screen's Saga button).
        return dynamic_cast<const wymr::SagaView*>(e) && !dynamic_cast<const wymr::SagaController*>(e->GetParent());
    }

    void Walk(CZuUIElement* e, CZuUIRect clip, const CZuUIElement* clipOwner, const Popup* popup, const Overlay* overlay) {
        const int order = ++order_;
        const CZuMat2D world = WorldOf(e);
        const CZuUIRect box = CZuUIRect(0, 0, e->GetSize().x, e->GetSize().y).BoundsUnder(world);
        if (IsOverlay(e)) {
            overlays_.push_back({e, order});
            overlay = &overlays_.back();
        }
        // Each screen, dialog and reader is filled by its own texts and buttons.
        if (!overlay && !popup && dynamic_cast<wymr::CUIController*>(e)) layers_.push_back({e, order});
        const bool tutorial = dynamic_cast<wymr::TutorialBox*>(e) != nullptr;
        if (tutorial) popups_.push_back({e, order, box, "tutorial box", nullptr, {}});
        // The frame, its corners centred on the rendered origin (half a 10-pixel corner out).
        if (auto* d = dynamic_cast<wymr::DescriptionBox*>(e))
            popups_.push_back(
                {d, order, CZuUIRect(d->origin.x - 5, d->origin.y - 5, d->size.x + 10, d->size.y + 10).BoundsUnder(world),
                 "speech box", nullptr, {}});
        if (!popups_.empty() && popups_.back().element == e) popup = &popups_.back();
        const bool scrolls = clipOwner && Scrolls(clipOwner);
        if (auto* row = dynamic_cast<wymr::PickListItm*>(e); row && row->descriptionBox) openers_[row->descriptionBox] = row;
        if (!tutorial && Pressable(e)) {
            CZuUIRect r = box;
            r.Intersect(clip);
            if (!r.IsEmpty()) buttons_.push_back({e, order, r, popup, overlay});
            // A button may hide its outer border a pixel past the edge.
            CZuUIRect onScreen = box;
            onScreen.Intersect({-2, -2, pixels_->width + 4, pixels_->height + 4});
            if (onScreen != box && !box.IsEmpty() && !scrolls)
                pending_.push_back({order, overlay, "the button " + Path(e) + " (" + Rect(box) + ") runs out of the window"});
        }
        PartCollector parts;
        e->AcceptContents(&parts);
        const int alpha = DrawnAlpha(e);
        for (CZuUIDrawableImage* image : parts.images) {
            if (!image->texture && !image->material) continue;
            CZuUIRect own;
            image->GetRect(&own);
            const CZuUIRect inWindow = own.BoundsUnder(world);
            if (inWindow.IsEmpty()) continue;
            CZuUIRect seen = inWindow;
            seen.Intersect(clip);
            if (seen.IsEmpty()) continue;
            const CZuTexture* t = image->texture;
            // A picture file that did not open leaves the texture's white 1 x 1 stand-in: a
            // white box.
            if (t && t->image.width <= 1 && t->image.height <= 1 && image->colour.a > 0 && alpha > 0)
                pending_.push_back({order, overlay, "the picture of " + Path(e) + " (" + Rect(inWindow) + ") did not load: a white box"});
            const bool opaque = t && t->IsUploaded() && !(t->flags & kTexTranslucent) && image->colour.a == 255 && alpha == 255;
            const auto f = t ? framed_.find(t) : framed_.end();
            pictures_.push_back({{e, order, seen, popup, overlay}, inWindow, opaque, f == framed_.end() ? nullptr : &f->second,
                                 clipOwner != nullptr});
            if (seen != inWindow && clipOwner && !scrolls)
                pending_.push_back({order, overlay, "the picture of " + Path(e) + " (" + Rect(inWindow) + ") is cut to " +
                                                        Rect(seen) + " by " + Name(clipOwner)});
        }
        for (CZuUIDrawableText* t : parts.texts) CheckText(e, t, world, order, clip, clipOwner, popup, overlay, alpha);
        if (auto* map = dynamic_cast<wymr::MapView*>(e)) CheckMapLabels(map, world, order, clip, clipOwner, popup, overlay);
        const bool clips = e->GetBoolFlag(CZuUIElement::kClipped) || dynamic_cast<CZuUIScrollableView*>(e);
        if (clips) {
            clip.Intersect(box);
            clipOwner = e;
        }
        for (CZuUIElement* c : Drawn(e)) Walk(c, clip, clipOwner, popup, overlay);
    }

    static bool OfAny(const std::vector<const CZuUIElement*>& elements, const CZuUIElement* e) {
        for (const CZuUIElement* of : elements)
            if (of == e || of->IsAncestorOf(e)) return true;
        return false;
    }

    // A filter's strip glides sideways under its marker, the chosen word in the middle: the
    // words beside it may run past the bar's ends.
    static bool BesideTheChosenSegment(const CZuUIElement* e) {
        auto* segment = dynamic_cast<const wymr::ListFilterSegment*>(e);
        return segment && segment->strip && segment->strip->indexOf(segment) != segment->strip->highlighted;
    }

    // A clipping parent that scrolls lets its rows run out of sight, as far as it can scroll.
    static bool Scrolls(const CZuUIElement* owner) {
        auto* view = dynamic_cast<const CZuUIScrollableView*>(owner);
        if (!view) return false;
        const CZuVec2 end = view->ClampScrollPosition({1 << 20, 1 << 20});
        return end.x > 0 || end.y > 0;
    }

    void CheckText(CZuUIElement* e, CZuUIDrawableText* t, const CZuMat2D& world, int order, const CZuUIRect& clip,
                   const CZuUIElement* clipOwner, const Popup* popup, const Overlay* overlay, int alpha) {
        const char* caption = t->caption.Text();
        if (!t->font || !caption || !*caption) return;
        const std::string text = caption;
        CZuUIRect own;
        t->GetRect(&own);
        const CZuUIRect inWindow = own.BoundsUnder(world);
        CZuUIRect seen = inWindow;
        seen.Intersect(clip);
        // The line boxes hold the font's leading above and below the glyphs: a sixth of a
        // line at either end is no ink.
        const int lines = std::max(1, int(t->prepared.GetNumLines())), lead = own.h / lines / 6;
        CZuUIRect ink = seen;
        if (ink.h > 2 * lead) ink.y += lead, ink.h -= 2 * lead;
        Text item{{e, order, ink, popup, overlay}, text, t->GetColour(), alpha * t->GetColour().a / 255, seen};
        if (item.alpha == 0) return;
        // What the whole text needs at the width it is given: wrapped, or on one line.
        const CZuVec2 area = t->GetSize();
        const CZuVec2 need = t->oneLine ? t->naturalSize : wymr::measureText(caption, t->font, area.x, 0x7fff, 0, 0);
        // From where the text starts to its element's edge: a margin may take the overhang.
        const CZuVec2 room{std::max(area.x, e->GetSize().x - t->GetPos().x), e->GetSize().y - t->GetPos().y};
        if (need.x > room.x + 1 || need.y > room.y + 1)
            pending_.push_back({order, overlay, Said(item) + " needs " + std::to_string(need.x) + "x" +
                                                    std::to_string(need.y) + " but has " + std::to_string(room.x) +
                                                    "x" + std::to_string(room.y)});
        // A row or a word scrolled wholly out of its view is out of sight, not cut; a text
        // taller than its view is there to be scrolled.
        const bool scrolled = clipOwner && Scrolls(clipOwner) && (seen.IsEmpty() || inWindow.h > clip.h);
        if (seen != inWindow && !scrolled && !BesideTheChosenSegment(e))
            pending_.push_back({order, overlay, Said(item) + " is cut: " + Rect(inWindow) + " shows " +
                                                    (seen.IsEmpty() ? std::string("nothing") : Rect(seen)) +
                                                    (clipOwner ? " in " + Name(clipOwner) : " in the window")});
        if (seen.IsEmpty()) return;
        texts_.push_back(item);
    }

    // The names the map paints into its picture: cut by the picture's edge, or by a view
    // that does not pan, and held to the texts' overlaps.
    void CheckMapLabels(wymr::MapView* map, const CZuMat2D& world, int order, const CZuUIRect& clip,
                        const CZuUIElement* clipOwner, const Popup* popup, const Overlay* overlay) {
        const CZuUIRect picture = CZuUIRect(0, 0, map->GetSize().x, map->GetSize().y).BoundsUnder(world);
        for (const wymr::MapPaintedLabel& label : map->paintedLabels()) {
            const CZuUIRect inWindow = label.box.BoundsUnder(world);
            CZuUIRect inPicture = inWindow, seen = inWindow;
            inPicture.Intersect(picture);
            seen.Intersect(clip);
            seen.Intersect(picture);
            Text item{{map, order, seen, popup, overlay}, label.text, {0, 0, 0, 255}, 255, seen, true};
            if (inPicture != inWindow)
                pending_.push_back({order, overlay, Said(item) + " is cut by the edge of the map's picture: " + Rect(inWindow) +
                                                        " shows " + (inPicture.IsEmpty() ? std::string("nothing") : Rect(inPicture))});
            // A map is panned under its view: its edge always cuts some name, which the
            // player pans to.
            else if (seen != inWindow && !(clipOwner && Scrolls(clipOwner)))
                pending_.push_back({order, overlay, Said(item) + " is cut: " + Rect(inWindow) + " shows " +
                                                        (seen.IsEmpty() ? std::string("nothing") : Rect(seen)) +
                                                        (clipOwner ? " in " + Name(clipOwner) : " in the window")});
            if (!seen.IsEmpty()) texts_.push_back(item);
        }
    }

    // Drawn where a player sees it: not under an overlay drawn later.
    bool Seen(const Item& i) const { return i.order >= beneath_ || i.overlay; }
    bool Seen(int order, const Overlay* overlay) const { return order >= beneath_ || overlay; }

    // Whether the picture covers the area (the window unless given), give or take the pixel
    // that rounding its scaled edges may lose.
    bool Covers(const CZuUIRect& box) const { return Covers(box, window_); }
    static bool Covers(const CZuUIRect& box, const CZuUIRect& area) {
        return CZuUIRect(box.x - 1, box.y - 1, box.w + 2, box.h + 2).ContainsRect(area);
    }

    static bool Related(const CZuUIElement* a, const CZuUIElement* b) {
        return a == b || a->IsAncestorOf(b) || b->IsAncestorOf(a);
    }
    static bool Meet(const CZuUIRect& a, const CZuUIRect& b) {
        CZuUIRect both = a;
        both.Intersect(b);
        return both.w > 1 && both.h > 1;
    }

    void CheckOverlays() {
        for (const Overlay& o : overlays_) {
            if (o.order < beneath_) continue;
            CZuUIRect shade(0, 0, 0, 0);
            for (const Picture& p : pictures_)
                if (p.overlay == &o && Covers(p.box, screen_) && (shade.IsEmpty() || p.box.ContainsRect(shade))) shade = p.box;
            if (!Covers(shade))
                Fault("the overlay " + Name(o.element) + " covers " + (shade.IsEmpty() ? std::string("no screen") : Rect(shade)) +
                      " of the " + Rect(window_) + " window");
        }
        for (const Pending& p : pending_)
            if (Seen(p.order, p.overlay)) Fault(p.what);
        pending_.clear();
    }

    // Meets a pop-up that is not its own: under a tutorial box, over any pop-up. A speech box
    // is the advisor's word, closed by the next tap: it may lie over its screen's texts (not
    // over a button). A text also hides under an opaque picture drawn after it.
    const char* CoveredBy(const Item& i, bool text, CZuUIElement** by) const {
        for (const Popup& p : popups_) {
            // Nor does the row or face that opened the box meet it.
            if (&p == i.popup || p.element->IsAncestorOf(i.element) || i.element->IsAncestorOf(p.element) ||
                (p.list && p.list->IsAncestorOf(i.element)) || OfAny(p.filters, i.element) || !Meet(p.rect, i.rect) ||
                !Seen(p.order, nullptr))
                continue;
            if (p.order < i.order) {
                *by = p.element;
                return "over";
            }
            if (!text || dynamic_cast<wymr::TutorialBox*>(p.element)) {
                *by = p.element;
                return "under";
            }
        }
        if (text)
            for (const Picture& p : pictures_)
                // (A pop-up's own pictures are its frame; a screen's, drawn over a pop-up, hide it.)
                if (p.opaque && p.order > i.order && !p.element->IsAncestorOf(i.element) &&
                    !i.element->IsAncestorOf(p.element) && (p.popup == i.popup || !p.popup) && Meet(p.rect, i.rect)) {
                    *by = p.element;
                    return "under";
                }
        return nullptr;
    }
    bool Hidden(const Item& i) const {
        CZuUIElement* by = nullptr;
        if (CoveredBy(i, true, &by)) return true;
        for (const Popup& p : popups_)
            if (&p != i.popup && p.order > i.order && Seen(p.order, nullptr) && Meet(p.rect, i.rect)) return true;
        return false;
    }
    std::string Cover(const CZuUIElement* by) const {
        for (const Popup& p : popups_)
            if (p.element == by) return std::string("the ") + p.kind;
        return "the picture of " + Path(by);
    }

    // A text or a button on the frame of the framed picture it is drawn on, or across its edge.
    const Picture* OnFrame(const Item& i) const {
        for (const Picture& p : pictures_) {
            if (!p.frame || p.order > i.order || p.popup != i.popup || p.element == i.element || !Meet(p.rect, i.rect))
                continue;
            const int dx = int(std::lround(p.frame->insetX * float(p.box.w))), dy = int(std::lround(p.frame->insetY * float(p.box.h)));
            const CZuUIRect inner(p.box.x + dx, p.box.y + dy, p.box.w - 2 * dx, p.box.h - 2 * dy);
            // A pixel of a glyph's box may reach into the frame.
            const CZuUIRect loose(inner.x - 1, inner.y - 1, inner.w + 2, inner.h + 2);
            if (!loose.ContainsRect(i.rect)) return &p;
        }
        return nullptr;
    }

    void CheckTexts() {
        for (size_t i = 0; i < texts_.size(); ++i) {
            const Text& a = texts_[i];
            if (!Seen(a)) continue;
            CZuUIElement* by = nullptr;
            if (const char* where = CoveredBy(a, true, &by)) Fault(Said(a) + " lies " + where + " " + Cover(by));
            if (const Picture* p = OnFrame(a)) Fault(Said(a) + " lies on the frame of " + Path(p->element));
            for (size_t j = i + 1; j < texts_.size(); ++j) {
                const Text& b = texts_[j];
                // A map's names are its own texts, each over the other.
                if (!Seen(b) || a.popup != b.popup || (Related(a.element, b.element) && !(a.painted && b.painted)) ||
                    !Meet(a.rect, b.rect))
                    continue;
                Fault(Said(a) + " overlaps " + Said(b));
            }
            // A label laid wholly on a button is its caption.
            for (const Item& b : buttons_)
                if (Seen(b) && a.popup == b.popup && !Related(a.element, b.element) && Meet(a.rect, b.rect) &&
                    !b.rect.ContainsRect(a.rect))
                    Fault(Said(a) + " overlaps the button " + Path(b.element));
        }
    }

    void CheckButtons() {
        for (size_t i = 0; i < buttons_.size(); ++i) {
            const Item& a = buttons_[i];
            if (!Seen(a)) continue;
            CZuUIElement* by = nullptr;
            if (const char* where = CoveredBy(a, false, &by)) Fault("the button " + Path(a.element) + " lies " + where + " " + Cover(by));
            if (const Picture* p = OnFrame(a)) Fault("the button " + Path(a.element) + " lies on the frame of " + Path(p->element));
            for (size_t j = i + 1; j < buttons_.size(); ++j) {
                const Item& b = buttons_[j];
                if (Seen(b) && !Related(a.element, b.element) && Meet(a.rect, b.rect))
                    Fault("the button " + Path(a.element) + " overlaps the button " + Path(b.element));
            }
        }
        for (const Picture& p : pictures_) {
            if (!Seen(p) || p.popup) continue;
            // A picture may reach a pixel or two past the window (the fade's edges do).
            const CZuUIRect loose(window_.x - 2, window_.y - 2, window_.w + 4, window_.h + 4);
            // A background larger than the window is meant to be cut.
            if (!p.inClip && !loose.ContainsRect(p.box) && !Covers(p.box))
                Fault("the picture of " + Path(p.element) + " (" + Rect(p.box) + ") is cut by the window's edge");
        }
    }

    void CheckPopups() {
        for (const Popup& p : popups_) {
            if (!Seen(p.order, nullptr)) continue;
            CZuUIRect in = p.rect;
            in.Intersect(screen_);
            if (in != p.rect) Fault(std::string("the ") + p.kind + " (" + Rect(p.rect) + ") leaves the screen (" + Rect(screen_) + ")");
        }
    }

    // The texts, buttons and pictures of each screen, dialog and reader span at least half of
    // it, an overlay's half of its panel (its pictures but the shade): the ground they are
    // drawn on, a picture as large as that which says nothing, does not count.
    void CheckFill() {
        for (const Overlay& o : overlays_)
            if (o.order >= beneath_) Fill(o.element, Panel(o), &o);
        for (const Layer& l : layers_)
            if (l.order >= beneath_) Fill(l.element, Area(l.element), nullptr);
    }
    // A screen's area in the window: its own, or, for a controller that takes no size of its
    // own, that of the parts it holds.
    static CZuUIRect Area(const CZuUIElement* e) {
        CZuUIRect area = CZuUIRect(0, 0, e->GetSize().x, e->GetSize().y).BoundsUnder(WorldOf(e));
        if (!area.IsEmpty()) return area;
        for (const CZuUIElement* c : Drawn(e)) {
            const CZuUIRect part = Area(c);
            if (!part.IsEmpty()) area.IsEmpty() ? void(area = part) : area.Union(part);
        }
        return area;
    }
    CZuUIRect Panel(const Overlay& o) const {
        CZuUIRect panel(0, 0, 0, 0);
        for (const Picture& p : pictures_)
            if (p.overlay == &o && !p.popup && !Covers(p.box, screen_)) panel.IsEmpty() ? void(panel = p.box) : panel.Union(p.box);
        return panel;
    }
    void Fill(const CZuUIElement* holder, const CZuUIRect& box, const Overlay* overlay) {
        if (box.w <= 0 || box.h <= 0) return;
        CZuUIRect content(0, 0, 0, 0);
        auto add = [&](const Item& i) {
            if (i.popup || i.overlay != overlay || !(holder == i.element || holder->IsAncestorOf(i.element))) return;
            content.IsEmpty() ? void(content = i.rect) : content.Union(i.rect);
        };
        for (const Text& t : texts_) add(t);
        for (const Item& b : buttons_) add(b);
        for (const Picture& p : pictures_)
            if (10 * p.rect.w < 9 * box.w || 10 * p.rect.h < 9 * box.h || (p.frame && p.frame->captioned)) add(p);
        if (content.IsEmpty()) return;
        CZuUIRect within = content;
        within.Intersect(box);
        if (2 * within.w < box.w || 2 * within.h < box.h)
            Fault("the texts, buttons and pictures of " + Name(holder) + " fill " + Rect(within) + " of its " + Rect(box));
    }

    // An enabled button, check box or slider (the game's text buttons and check boxes keep an
    // enabled flag of their own beside the element's). Its parents' visibility is not looked at.
    static bool Pressable(const CZuUIElement* e) {
        if (!e || !e->IsVisible()) return false;
        if (auto* text = dynamic_cast<const wymr::CTextButton*>(e); text && !text->isEnabled()) return false;
        if (auto* box = dynamic_cast<const wymr::CCheckBox*>(e); box && !box->isEnabled()) return false;
        if (auto* button = dynamic_cast<const zu::CZuUIButton*>(e)) return button->IsEnabled();
        if (dynamic_cast<const zu::CZuUICheckbox*>(e) || dynamic_cast<const zu::CZuUISlider*>(e))
            return zu::ZuUIIsEnabled(e);
        return false;
    }

    static double Luminance(double r, double g, double b) {
        auto lin = [](double c) {
            const double v = c / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    }

    // The game's own colours for secondary words: an advice box's title (the advisor's
    // name), a list filter's unchosen words, an unavailable pick-list row. Each shares its
    // ground with black or dark text of the same box, strip or list, and none of them reaches
    // 4.5 : 1 on any ground that dark text also reads on (0x828282 gets 3.8 on white at best):
    // they are held to 3 : 1, the figure for large text and interface components.
    static bool SecondaryTextColour(CZuColour c) {
        const CZuColour secondary[] = {wymr::colourDescription, wymr::colourAccent1, wymr::PickListItm::kGrey};
        return std::find(std::begin(secondary), std::end(secondary), c) != std::end(secondary);
    }

    // Behind the text: the commonest colour in its rectangle once the glyphs' own colour is
    // left out (coarse bins, so that a gradient counts as one colour), averaged over its bin.
    void CheckContrast(const Text& t) {
        struct Bin {
            int count = 0;
            long r = 0, g = 0, b = 0;
        };
        const CZuUIRect& r = t.lines;
        const CZuColour fg = t.colour;
        std::map<uint32_t, Bin> bins;
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, pixels_->height); ++y)
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, pixels_->width); ++x) {
                const uint8_t* p = &pixels_->rgb[(size_t(y) * size_t(pixels_->width) + size_t(x)) * 3];
                if (std::abs(p[0] - fg.r) < 48 && std::abs(p[1] - fg.g) < 48 && std::abs(p[2] - fg.b) < 48) continue;
                Bin& bin = bins[uint32_t(p[0] >> 4) << 8 | uint32_t(p[1] >> 4) << 4 | uint32_t(p[2] >> 4)];
                ++bin.count, bin.r += p[0], bin.g += p[1], bin.b += p[2];
            }
        // All of it the text's colour: the text stands on its own colour.
        double bg[3] = {double(fg.r), double(fg.g), double(fg.b)};
        if (!bins.empty()) {
            const Bin& b = std::max_element(bins.begin(), bins.end(), [](const auto& x, const auto& y) {
                               return x.second.count < y.second.count;
                           })->second;
            bg[0] = double(b.r) / b.count, bg[1] = double(b.g) / b.count, bg[2] = double(b.b) / b.count;
        }
        // A faded text (the Parts fade an inactive row or box to alpha 128 or 150, which no
        // colour survives at 4.5 : 1) is judged by its own colour; a greyed one as drawn.
        const double a = Luminance(fg.r, fg.g, fg.b), b = Luminance(bg[0], bg[1], bg[2]);
        const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
        if (ratio < (SecondaryTextColour(fg) ? 3.0 : 4.5)) {
            char c[112];
            std::snprintf(c, sizeof(c), " has contrast %.1f (text %02x%02x%02x%s on %02x%02x%02x)", ratio, fg.r, fg.g,
                          fg.b, t.alpha < 255 ? (" faded to " + std::to_string(t.alpha)).c_str() : "", int(bg[0]),
                          int(bg[1]), int(bg[2]));
            Fault(Said(t) + c);
        }
    }

    std::map<uint32_t, std::string> names_;
    std::vector<FramedPicture> framedPictures_;
    std::map<const CZuTexture*, FramedPicture> framed_;
    const ScreenPixels* pixels_ = nullptr;
    CZuUIRect screen_, window_;
    int order_ = 0, beneath_ = 0;
    std::vector<Text> texts_;
    std::vector<Item> buttons_;
    std::vector<Picture> pictures_;
    // Items point into these: deques keep their elements in place.
    std::deque<Popup> popups_;
    std::deque<Overlay> overlays_;
    std::vector<Layer> layers_;
    std::map<const CZuUIElement*, const CZuUIElement*> openers_;  // a row's box: the row
    std::vector<Pending> pending_;
    std::vector<std::string> faults_;
};

}  // namespace zu::test
