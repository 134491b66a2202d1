// A view and a controller over a fake launcher, with elements that log what reaches them.
#pragma once

#include <string>
#include <vector>

#include "engine/core/api.h"
#include "engine/gx/core/gx_context.h"
#include "engine/ui/event/ui_event.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {

// One log for the whole test program, created on first use. SetUp empties it, so entries do not
// carry over between tests.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> l;
    return l;
}

// Records what reaches it; can be told to delete itself in its filter or handler.
class Probe : public CZuUIElement {
public:
    explicit Probe(std::string n, bool focusable = false) : label(std::move(n)), focusable_(focusable) {}
    bool IsFocusable() const override { return focusable_; }
    // The rectangle starts at (0, 0), so the point is relative to the element and its position
    // plays no part.
    bool ContainsPoint(CZuVec2 p) const override { return CZuUIRect(0, 0, GetSize().x, GetSize().y).ContainsPoint(p); }
    bool FilterEvent(CZuEvent* e) override {
        // Logged before the deletion below, which takes the label with it.
        if (e->GetId() == watch) Log().push_back(label + " filter");
        if (deleteInFilter && e->GetId() == watch) {
            // The return must follow at once, since no member may be touched after this. It works
            // only for probes created with new, as Add does.
            delete this;
            return false;
        }
        return CZuUIElement::FilterEvent(e);
    }
    bool HandleEvent(CZuEvent* e) override {
        uint32_t id = e->GetId();
        // These events are logged without asking; another one needs watch. Only a press gets the
        // suffix, so a release reads as the bare event name.
        if (id == kZuUIEventPointerEnter || id == kZuUIEventPointerLeave || id == kZuUIEventClick || id == watch ||
            id == kZuUIEventFocus || id == kZuUIEventTouchEnter || id == kZuUIEventTouchLeave)
            Log().push_back(label + " " + ZuUIEventName(id) + (id == kZuUIEventClick && static_cast<CZuUIEventClick*>(e)->pressed ? " down" : ""));
        if (deleteInHandler && id == watch) {
            delete this;
            return false;
        }
        return CZuUIElement::HandleEvent(e);
    }
    std::string label;
    uint32_t watch = 0;
    bool deleteInFilter = false, deleteInHandler = false;

private:
    bool focusable_;
};

class Global : public IZuUIEventHandler {
public:
    bool FilterEvent(CZuEvent*) override { return false; }
    bool HandleEvent(CZuEvent* e) override {
        // Goes into the probes' log, so that its place after the elements can be checked.
        if (e->GetId() == watch) Log().push_back("global");
        return false;
    }
    uint32_t watch = 0;
};

// The launcher's keyboard and pointer as the controller sees them: registered callbacks
// are kept, so that a test can play notifications into them.
struct FakeLauncher {
    using Callback = int (*)(void* data, void* user);
    // The replacement functions are static and get no object to work on, so they find their state
    // through this one instance.
    static FakeLauncher& Get() {
        static FakeLauncher f;
        return f;
    }
    // Starts from empty tables and flags, then puts the fakes into the API table. Each Install
    // needs its Restore before the next one, otherwise the saved entries would be the fakes
    // themselves.
    void Install() {
        *this = FakeLauncher{};
        Swap(kApi_k7qKeyboardRegister, &KeyboardRegister, 0);
        Swap(kApi_k7qKeyboardUnRegister, &KeyboardUnRegister, 1);
        Swap(kApi_k7qPointerRegister, &PointerRegister, 2);
        Swap(kApi_k7qPointerUnRegister, &PointerUnRegister, 3);
        Swap(kApi_k7qKeyboardGetInt, &KeyboardGetInt, 4);
        Swap(kApi_k7qKeyboardSetInt, &KeyboardSetInt, 5);
        Swap(kApi_k7qPointerGetInt, &PointerGetInt, 6);
        Swap(kApi_k7qSurfaceGetInt, &SurfaceGetInt, 7);
    }
    void Restore() {
        // The order must match the slot numbers given to Swap in Install, or functions would be
        // put back under the wrong id.
        static const int kIds[8] = {kApi_k7qKeyboardRegister, kApi_k7qKeyboardUnRegister, kApi_k7qPointerRegister,
                                    kApi_k7qPointerUnRegister, kApi_k7qKeyboardGetInt,   kApi_k7qKeyboardSetInt,
                                    kApi_k7qPointerGetInt,     kApi_k7qSurfaceGetInt};
        for (int i = 0; i < 8; ++i) g_api[kIds[i]].function = saved[i];
    }
    // Plays one notification; false when nothing is registered for it.
    bool Key(int32_t id, std::vector<int32_t> record) { return Play(keyboard[id], record); }
    // The id indexes the table unchecked: 0 to 3 here, 0 or 1 for Key.
    bool Pointer(int32_t id, std::vector<int32_t> record) { return Play(pointer[id], record); }

    // Keyboard entry 0 takes keys and 1 characters. Pointer entry 0 takes buttons, 1 moves, 2
    // touch presses and 3 touch moves.
    Callback keyboard[2] = {}, pointer[4] = {};
    int32_t multiTouch = 0, charInput = 0, surfaceRotation = 0;
    bool charInputRefused = false;
    void (*saved[8])() = {};

private:
    template <typename F>
    void Swap(int id, F f, int slot) {
        // The old function must be read before the next line overwrites it.
        saved[slot] = g_api[id].function;
        g_api[id].function = reinterpret_cast<void (*)()>(f);
    }
    static bool Play(Callback c, std::vector<int32_t>& record) {
        if (!c) return false;
        // The record lives only for this call, so a callback has to take what it needs before it
        // returns.
        c(record.data(), nullptr);
        return true;
    }
    static int Set(Callback* table, int32_t n, int32_t id, const void* f) {
        if (id < 0 || id >= n) return -1;
        // A second registration for the same id silently replaces the first.
        table[id] = reinterpret_cast<Callback>(const_cast<void*>(f));
        return 0;
    }
    static int Clear(Callback* table, int32_t n, int32_t id, const void* f) {
        // Only the function that was registered can clear its entry. Another one gets -1 and
        // leaves the table as it was.
        if (id < 0 || id >= n || reinterpret_cast<const void*>(table[id]) != f) return -1;
        table[id] = nullptr;
        return 0;
    }
    static int KeyboardRegister(int32_t id, const void* f, void*) { return Set(Get().keyboard, 2, id, f); }
    static int KeyboardUnRegister(int32_t id, const void* f) { return Clear(Get().keyboard, 2, id, f); }
    static int PointerRegister(int32_t id, const void* f, void*) { return Set(Get().pointer, 4, id, f); }
    static int PointerUnRegister(int32_t id, const void* f) { return Clear(Get().pointer, 4, id, f); }
    static int32_t KeyboardGetInt(int32_t p) { return p == 4 ? Get().charInput : 0; }
    static int KeyboardSetInt(int32_t p, int32_t v) {
        // A refusal stores 0 but still reports success, so the caller has to read parameter 4 back
        // to notice it.
        if (p == 4) Get().charInput = Get().charInputRefused ? 0 : v;
        return 0;
    }
    // Parameter 4 tells whether multi-touch is on, parameter 0 gives 1 and the others 0.
    static int32_t PointerGetInt(int32_t p) { return p == 4 ? Get().multiTouch : p == 0 ? 1 : 0; }
    static int32_t SurfaceGetInt(int32_t p) { return p == 11 ? Get().surfaceRotation : 0; }
};

class UIView : public UITest {
protected:
    // The fake must be in place before the controller is created, because its constructor
    // registers the callbacks. The screen size set here is what the layout and rotation tests
    // calculate with.
    void SetUp() override {
        UITest::SetUp();
        FakeLauncher::Get().Install();
        Log().clear();
        g_zuGx->screenWidth = 320;
        g_zuGx->screenHeight = 240;
        g_zuGx->xf.vpWidth = g_zuGx->xf.vpHeight = 0;
        controller_ = new CZuUIController();
        view_ = new CZuUIView();
    }
    // The controller goes before Restore, so that its unregister calls still reach the fake. A
    // test may have deleted it already if it left a null pointer.
    void TearDown() override {
        delete view_;
        delete controller_;
        FakeLauncher::Get().Restore();
        UITest::TearDown();
    }
    Probe* Add(CZuUIElement* parent, const char* label, CZuUIRect r, bool focusable = false) {
        auto* p = new Probe(label, focusable);
        parent->AddChild(p);
        p->SetPos({r.x, r.y}, false);
        p->SetSize({r.w, r.h}, false);
        return p;
    }
    // Only queues the click, so the test must call Update. The target is null: the controller
    // finds the element from the position.
    void Click(bool down, CZuVec2 at) { controller_->QueueEvent(nullptr, new CZuUIEventClick(1, down, at)); }
    CZuUIController* controller_ = nullptr;
    CZuUIView* view_ = nullptr;
};

}  // namespace zu::test
