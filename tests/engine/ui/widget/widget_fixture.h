// A view whose widgets draw a test texture through inline looks, with the draws captured,
// and helpers that place widgets and play pointer input through the controller.
#pragma once

#include <memory>
#include <vector>

#include "engine/gx/core/gx_texture.h"
#include "engine/ui/drawable/ui_drawable.h"
#include "tests/engine/ui/render/draw_capture.h"
#include "tests/engine/ui/view/view_fixture.h"

namespace zu::test {

class WidgetView : public UIView {
protected:
    void SetUp() override {
        UIView::SetUp();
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
        UIView::TearDown();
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
    // The colour of each image quad of the next frame.
    std::vector<CZuColour> FrameColours() {
        std::vector<CZuColour> out;
        for (const Draw& d : FrameDraws())
            for (size_t i = 0; i < d.colours.size(); i += 4) out.push_back(d.colours[i]);
        return out;
    }
    std::unique_ptr<CZuTexture> texture_;
};

}  // namespace zu::test
