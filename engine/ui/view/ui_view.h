// The root of the UI: it owns the root element and its layout, keeps the focus path, the
// modal root and the delegate registry, and each frame updates, lays out and renders the
// tree. It is the element tree's host for focus, delegates and synchronous events.
#pragma once

#include <cstdint>

#include "engine/ui/anim/ui_anim_player.h"
#include "engine/ui/element/element_host.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/geometry/ui_element_ref.h"
#include "engine/ui/signal/element_signal.h"

namespace zu {

class CZuUILayout;

class CZuUIView : public IZuUIElementHost {
public:
    CZuUIView();
    CZuUIView(const CZuUIView&) = delete;
    CZuUIView& operator=(const CZuUIView&) = delete;
    virtual ~CZuUIView();

    virtual void Update(int32_t deltaMs);
    virtual void Layout();
    virtual void Render();
    virtual void Reactivate();
    virtual CZuUIElement* GetElementAt(CZuVec2 point);

    void AddElement(CZuUIElement* element) { root_.AddChild(element); }
    void AddElementToLayout(CZuUIElement* element, int32_t alignH, int32_t alignV, CZuSVec2 border);
    void DestroyElements() { root_.DestroyChildren(); }
    CZuUIElement* GetChild(uint32_t index) const { return root_.GetChild(index); }
    CZuUIElement* GetRoot() { return &root_; }
    CZuVec2 GetScreenSize() const;

    CZuUIElement* GetFocus() const;
    bool IsFocusInside(const CZuUIElement* element) const;
    void SetFocus(CZuUIElement* element) override;
    bool FocusInto(CZuUIElement* element);
    bool MoveFocus(CZuUIElement* element, int32_t direction) override;
    void SetModalRoot(CZuUIElement* element, bool focus);
    CZuUIElement* GetModalRoot() const { return modalRoot_.Get(); }
    bool IsReachable(CZuUIElement* element) override;

    void AddDelegate(const char* className, const char* objectName, IDelegateQuery* delegate) {
        delegates_.Add(className, objectName, delegate);
    }
    // The live signals of element and its ancestors first, then the registry.
    IDelegateQuery* FindDelegate(CZuUIElement* element, bool matchClass, uint32_t ownerHash, uint32_t handlerHash);
    // Unregisters delegate and disconnects it everywhere in the tree; the caller keeps it.
    void RemoveDelegate(IDelegateQuery* delegate);
    // Deletes every registered delegate and every live signal whose target is object.
    void RemoveDelegatesFor(const void* object);
    ZuUIAnimList& Animations() { return animations_; }

    // Rendering mode of the root context: 3 screen space, other values 3D.
    void SetRenderMode(int32_t mode) { renderMode_ = mode; }
    int32_t GetRenderMode() const { return renderMode_; }
    bool IsBusy() const { return busy_; }

    // The element host.
    CZuUIElement* GetFocusedElement() override { return GetFocus(); }
    const CZuUIDelegateRegistry* DelegateRegistry() override { return &delegates_; }
    bool SendEvent(CZuEvent* event) override;

    static CZuUIView* Get();

private:
    CZuUIElement* Top() { return modalRoot_.Get() ? modalRoot_.Get() : &root_; }

    int32_t renderMode_ = 3;
    bool busy_ = false;
    CZuUIElement root_;
    CZuUILayout* rootLayout_ = nullptr;
    CZuUIElementRef modalRoot_;
    CZuUIDelegateRegistry delegates_;
    ZuUIAnimList animations_;
};

// One step of a looping or running animation clock: elapsed grows by delta; t is the
// animation time at speed (12-bit); a looping clock past last wraps both. A speed or last
// time of 0 leaves both at 0 rather than dividing by it.
struct ZuUIAnimClock {
    int32_t elapsed, t;
};
ZuUIAnimClock ZuUIAnimAdvance(int32_t elapsed, int32_t deltaMs, int32_t speed, int32_t last, bool looping);
// last / speed in 12-bit fixed point; 0 when speed is 0.
int32_t ZuUIAnimTimeAtSpeed(int32_t last, int32_t speed);

}  // namespace zu
