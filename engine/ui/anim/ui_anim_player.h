// Playing animations: one record per animation running on an element, kept in the view's
// list and advanced every frame. The record's frames are the animation's key frames with an
// optional lead-in and lead-out frame that hold the element's own values from the start.
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"
#include "engine/core/objects/zu_array.h"
#include "engine/ui/anim/ui_animation.h"
#include "engine/ui/geometry/ui_element_ref.h"

namespace zu {

class CZuUIElement;
class ZuUIRunningAnim;

class IZuUIAnimObserver {
public:
    virtual ~IZuUIAnimObserver() = default;
    virtual void OnAnimProgress(ZuUIRunningAnim* anim, int32_t time) = 0;
    virtual void OnAnimFinished(ZuUIRunningAnim* anim) = 0;
};

class ZuUIRunningAnim {
public:
    enum State : int32_t { kNew = 0, kPlaying = 1, kFinishing = 2, kStopped = 3 };
    static constexpr int32_t kNoTime = 0x7fffffff;

    ZuUIRunningAnim(CZuUIAnimation* animation, CZuUIElement* target);
    ZuUIRunningAnim(const ZuUIRunningAnim&) = delete;
    ZuUIRunningAnim& operator=(const ZuUIRunningAnim&) = delete;

    // True when the record is done and leaves the list.
    bool Update(int32_t deltaMs);
    // finish: the next update applies the last frame and completes.
    void Stop(bool finish);

    int32_t FrameCount() const;
    int32_t FrameTime(int32_t index) const;
    CZuPropertySet* FrameSet(int32_t index);

    CZuUIAnimation* animation;
    CZuUIElementRef target;
    int32_t state = kNew;
    bool paused = false;
    int32_t elapsed = 0;
    int32_t frame = 0;
    CZuUIAnimKeyFrame saved;  // the target's own values when the animation started
    bool restoreOnStop = false;
    bool looping = false;
    int32_t leadIn = -1, leadOut = -1;
    int32_t speed = 4096;
    CZuVec2 offsetScale{4096, 4096};
    IZuUIAnimObserver* observer = nullptr;
};

// The view's list; answers whether any record is still running.
class ZuUIAnimList {
public:
    ZuUIAnimList();
    ZuUIAnimList(const ZuUIAnimList&) = delete;
    ZuUIAnimList& operator=(const ZuUIAnimList&) = delete;
    ~ZuUIAnimList();

    bool Update(int32_t deltaMs);
    // finish false: each record is stopped, removed and deleted; true: they stay, finishing.
    void StopAll(bool finish);
    ZuUIRunningAnim* Add(ZuUIRunningAnim* anim);
    uint32_t Size() const { return anims_.Size(); }
    ZuUIRunningAnim* At(uint32_t i) const { return i < anims_.Size() ? anims_[i] : nullptr; }

private:
    CZuArray<ZuUIRunningAnim*> anims_;
};

// The list of the view that exists, or null.
ZuUIAnimList* ZuUIGetAnimList();

// Starts animation on target at normal speed; the record belongs to the view's list. Null
// without a view, an animation or a target.
ZuUIRunningAnim* ZuUIStartAnimation(CZuUIAnimation* animation, CZuUIElement* target, bool looping = false,
                                    IZuUIAnimObserver* observer = nullptr);

}  // namespace zu
