// A view with a controller over a fake launcher, with helpers that script pointer input
// and advance the UI clock in steps, and a plain look for drawables.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/gx/core/gx_texture.h"
#include "engine/ui/drawable/ui_drawable.h"
#include "tests/engine/ui/render/draw_capture.h"
#include "tests/engine/ui/view/view_fixture.h"

namespace zu::test {

class ScrollTest : public UIView {
protected:
    void SetUp() override {
        UIView::SetUp();
        InstallDrawCapture();
        g_zuGx->flags2 &= ~kZuGxFlag2NoDraw;
        texture_ = std::make_unique<CZuTexture>();
        texture_->image.width = texture_->image.height = 16;
        texture_->flags |= kTexUploaded;
    }
    void TearDown() override {
        ZuGxResetFrame();
        view_->DestroyElements();
        texture_.reset();
        UIView::TearDown();
    }
    template <typename W>
    W* Place(CZuUIElement* parent, W* w, CZuUIRect r, const char* name = nullptr) {
        if (name) w->SetName(name);
        parent->AddChild(w);
        w->SetPos({r.x, r.y}, false);
        w->SetSize({r.w, r.h}, false);
        return w;
    }
    CZuUIStyle Look(CZuColour colour) {
        auto* s = new CZuUIPropertySet();
        s->SetProperty("texture", CZuPropertyPtr<CZuTexture>{texture_.get(), 0});
        s->SetProperty("imageColour", colour);
        s->SetProperty("drawableType", ZuPropHash{ZuStringHash("image")});
        CZuUIStyle style;
        style.SetInline(s);
        return style;
    }
    // Each call delivers its input at once.
    void Press(CZuVec2 at) { Send(new CZuUIEventClick(0, true, at)); }
    void Release(CZuVec2 at) { Send(new CZuUIEventClick(0, false, at)); }
    void Move(CZuVec2 at) { Send(new CZuUIEventPointerMove(at)); }
    void Key(int32_t key, bool down) { Send(new CZuUIEventKey(key, down)); }
    void Send(CZuEvent* e) {
        controller_->QueueEvent(nullptr, e);
        controller_->Update();
    }
    // total milliseconds in steps of step.
    void Advance(int32_t total, int32_t step = 16) {
        for (int32_t t = 0; t < total; t += step) view_->Update(std::min(step, total - t));
    }
    std::vector<Draw> Frame() {
        Draws().clear();
        view_->Render();
        ZuGxResetFrame();
        return Draws();
    }
    // The log's clicks and moves only.
    static std::vector<std::string> Pointer() {
        std::vector<std::string> out;
        for (const std::string& s : Log())
            if (s.find("CLICK") != std::string::npos || s.find("POINTER_MOVE") != std::string::npos) out.push_back(s);
        return out;
    }
    std::unique_ptr<CZuTexture> texture_;
};

}  // namespace zu::test
