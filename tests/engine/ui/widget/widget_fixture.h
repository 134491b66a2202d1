// A view whose widgets draw a test texture through inline looks, with the draws captured,
// and helpers that place widgets and play pointer input through the controller.
#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include "engine/gx/core/gx_texture.h"
#include "engine/ui/drawable/ui_drawable.h"
#include "tests/engine/ui/render/draw_capture.h"
#include "tests/engine/ui/view/view_fixture.h"

namespace zu::test {

// Look colours the cases give widget states: up, down, selected and the background.
inline constexpr CZuColour kUp{200, 0, 0, 255}, kDown{0, 200, 0, 255}, kSelected{0, 0, 200, 255},
                           kBack{9, 9, 9, 255};

// Over Base, the view fixture or one made from it.
template <typename Base>
class WidgetViewOver : public Base {
protected:
    using Base::controller_;
    using Base::view_;

    void SetUp() override {
        Base::SetUp();
        InstallDrawCapture();
        g_zuGx->flags2 &= ~kZuGxFlag2NoDraw;
        texture_ = std::make_unique<CZuTexture>();
        texture_->image.width = texture_->image.height = 16;
        texture_->flags |= kTexUploaded;  // else its draws are skipped
    }
    void TearDown() override {
        ZuGxResetFrame();
        view_->DestroyElements();
        texture_.reset();  // engine heaps end with the fixture
        Base::TearDown();
    }
    // An inline style drawing the test texture tinted by colour; more properties can be
    // added to the returned set.
    CZuUIPropertySet* LookSet(CZuColour colour) {
        auto* s = new CZuUIPropertySet();
        s->SetProperty("texture", CZuPropertyPtr<CZuTexture>{texture_.get(), 0});
        s->SetProperty("imageColour", colour);
        s->SetProperty("drawableType", ZuPropHash{ZuStringHash("image")});
        return s;
    }
    static CZuUIStyle Inline(CZuUIPropertySet* set) {
        CZuUIStyle style;
        style.SetInline(set);
        return style;
    }
    CZuUIStyle Look(CZuColour colour) { return Inline(LookSet(colour)); }
    template <typename W>
    W* Place(CZuUIElement* parent, W* w, CZuUIRect r, const char* name = nullptr) {
        if (name) w->SetName(name);
        parent->AddChild(w);
        w->SetPos({r.x, r.y}, false);
        w->SetSize({r.w, r.h}, false);
        return w;
    }
    void Move(CZuVec2 at) { controller_->QueueEvent(nullptr, new CZuUIEventPointerMove(at)); }
    void Press(bool down, CZuVec2 at) { controller_->QueueEvent(nullptr, new CZuUIEventClick(0, down, at)); }
    // Move, press and release at one point, delivered at once.
    void ClickAt(CZuVec2 at) {
        Move(at);
        Press(true, at);
        Press(false, at);
        controller_->Update();
    }
    // The draws of the next frame.
    std::vector<Draw> FrameDraws() {
        Draws().clear();
        view_->Render();
        ZuGxResetFrame();
        return Draws();
    }
    // One image quad: its colour and the pixel box around its corners (empty when drawn
    // without screen positions).
    struct Quad {
        CZuColour colour;
        CZuUIRect box;
        bool operator==(const Quad&) const = default;
        friend void PrintTo(const Quad& q, std::ostream* os) {
            *os << "rgba(" << int(q.colour.r) << "," << int(q.colour.g) << "," << int(q.colour.b) << ","
                << int(q.colour.a) << ") at " << q.box.x << "," << q.box.y << " " << q.box.w << "x" << q.box.h;
        }
    };
    // The image quads of the next frame in drawing order.
    std::vector<Quad> FrameQuads() {
        std::vector<Quad> out;
        for (const Draw& d : FrameDraws())
            for (size_t i = 0; i < d.colours.size(); i += 4) {
                CZuUIRect box;
                // Screen positions are in eighths of a pixel.
                for (size_t k = i; k < i + 4 && i + 3 < d.screen.size(); ++k) {
                    CZuVec2 p{d.screen[k].x >> 3, d.screen[k].y >> 3};
                    if (k == i) box = CZuUIRect(p, {0, 0});
                    box.UnionPoint(p);
                }
                out.push_back({d.colours[i], box});
            }
        return out;
    }
    // The colour of each image quad of the next frame.
    std::vector<CZuColour> FrameColours() {
        std::vector<CZuColour> out;
        for (const Quad& q : FrameQuads()) out.push_back(q.colour);
        return out;
    }
    std::unique_ptr<CZuTexture> texture_;
};

using WidgetView = WidgetViewOver<UIView>;

}  // namespace zu::test
