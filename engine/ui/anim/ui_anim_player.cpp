/*
 * Plays key-frame animations on UI elements, with a list that owns the running records. Starting
 * one copies the target's properties into a new record and adds it to the current list. The list's
 * Update advances each record, which turns elapsed time into a frame index and gives the element a
 * locator for the frames around it. A record whose Update returns true is finished and gets
 * deleted. A stop with finish set only marks the record, and its next Update completes the stop.
 */
#include "engine/ui/anim/ui_anim_player.h"

#include "engine/ui/element/ui_element.h"
#include "engine/ui/style/style_locator.h"
#include "engine/ui/view/ui_view.h"

namespace zu {

namespace {
// The most recently constructed list; while it is null, no animation can be started.
ZuUIAnimList* g_list = nullptr;

// The key-frame sets around the record's current frame.
class CZuUIAnimatorLocator : public CZuUIAnimDataLocator {
public:
    explicit CZuUIAnimatorLocator(ZuUIRunningAnim* anim) : anim_(anim) {}
    CZuPropertySet* GetPrev(int32_t* time) override { return At(back_, time); }
    CZuPropertySet* GetNext(int32_t* time) override { return At(forward_, time); }
    // The backward walk begins at the current frame itself and the forward walk one after it. From
    // frame 2 they visit 2, 1, 0 and 3, 4 and so on, until At returns null.
    void ResetPrev() override { back_ = anim_->frame; }
    void StepPrev() override { --back_; }
    void ResetNext() override { forward_ = anim_->frame + 1; }
    void StepNext() override { ++forward_; }
    CZuPropertySet* CurrentSet() override { return Own(); }
    CZuPropertySet* TargetSet() override { return Own(); }

private:
    CZuPropertySet* At(int32_t i, int32_t* time) {
        if (i < 0 || i >= anim_->FrameCount()) return nullptr;
        if (time) *time = anim_->FrameTime(i);
        return anim_->FrameSet(i);
    }
    // Gives the element's live properties, or null once the target is gone.
    CZuPropertySet* Own() {
        CZuUIElement* e = anim_->target.Get();
        return e ? &e->Properties() : nullptr;
    }
    ZuUIRunningAnim* anim_;
    int32_t back_ = -1, forward_ = -1;
};
}  // namespace

// The copy is taken before any frame is applied. It serves as the lead-in and lead-out frame and
// as the state restored on stop.
ZuUIRunningAnim::ZuUIRunningAnim(CZuUIAnimation* a, CZuUIElement* t) : animation(a), target(t) {
    if (t) saved.properties.CopyFrom(t->Properties());
    saved.time = 0;
}

// A lead time of zero or more adds a frame; a negative one means there is none.
int32_t ZuUIRunningAnim::FrameCount() const {
    int32_t keys = animation ? int32_t(animation->keyFrames.Size()) : 0;
    return keys + (leadIn >= 0) + (leadOut >= 0);
}

// With leadIn 100, keys at 0 and 500, and leadOut 200, the four frames fall at 0, 100, 600 and
// 800.
int32_t ZuUIRunningAnim::FrameTime(int32_t i) const {
    int32_t keys = animation ? int32_t(animation->keyFrames.Size()) : 0;
    if (i < 0 || i >= FrameCount()) return kNoTime;
    int32_t shift = leadIn >= 0 ? leadIn : 0;
    if (leadIn >= 0) {
        if (i == 0) return 0;
        --i;
    }
    if (i < keys) return animation->keyFrames[uint32_t(i)]->time + shift;
    int32_t lastKey = keys > 0 ? animation->keyFrames[uint32_t(keys - 1)]->time : 0;
    return lastKey + leadOut + shift;
}

// Uses the same index mapping as FrameTime, so the two must change together.
CZuPropertySet* ZuUIRunningAnim::FrameSet(int32_t i) {
    int32_t keys = animation ? int32_t(animation->keyFrames.Size()) : 0;
    if (i < 0 || i >= FrameCount()) return nullptr;
    if (leadIn >= 0) {
        if (i == 0) return &saved.properties;
        --i;
    }
    return i < keys ? &animation->keyFrames[uint32_t(i)]->properties : &saved.properties;
}

void ZuUIRunningAnim::Stop(bool finish) {
    if (state == kStopped) return;
    if (finish) {
        state = kFinishing;
        return;
    }
    if (CZuUIElement* e = target.Get(); e && restoreOnStop) {
        e->Properties().CopyFrom(saved.properties);
        e->NotifyPropertyChanged(0);
    }
    // The state is set before the observer is called, so a Stop from inside the callback returns
    // at once.
    state = kStopped;
    if (observer) observer->OnAnimFinished(this);
}

// A lost or inactive target and a pending finish are handled before the pause check, so a paused
// record can still end.
bool ZuUIRunningAnim::Update(int32_t deltaMs) {
    CZuUIElement* e = target.Get();
    if (!e || !e->IsActive()) {
        Stop(false);
        return true;
    }
    if (state == kNew) state = kPlaying;
    if (state == kFinishing) {
        Stop(false);
        return true;
    }
    if (state == kStopped) return true;
    int32_t count = FrameCount();
    int32_t last = count > 0 ? FrameTime(count - 1) : 0;
    if (paused) return false;
    // Speed is fixed point with 4096 as normal. At 8192, elapsed 900 plus 200 gives 2200, which
    // wraps if the last frame is at 2000. This must be tested before elapsed is overwritten.
    bool wraps = looping && ((int64_t(speed) * (int64_t(elapsed) + deltaMs)) >> 12) >= last;
    ZuUIAnimClock clock = ZuUIAnimAdvance(elapsed, deltaMs, speed, last, looping);
    elapsed = clock.elapsed;
    int32_t t = clock.t;
    // The search below only moves forward, so a wrapped animation has to start again from frame 0.
    if (wraps) frame = 0;
    while (frame + 1 < count && t >= FrameTime(frame + 1)) ++frame;
    CZuUIAnimatorLocator locator(this);
    ZuUIPropertyApplyContext context;
    context.offsetScaleX = offsetScale.x;
    context.offsetScaleY = offsetScale.y;
    context.locator = &locator;
    if (frame < count - 1) {
        context.time = t;
        e->ApplyPropertySet(context);
        if (observer) observer->OnAnimProgress(this, t);
        return false;
    }
    // The last frame is applied at its exact time, so a long delta cannot overshoot it. An
    // animation without frames also ends here, on its first unpaused update.
    context.time = last;
    e->ApplyPropertySet(context);
    state = kFinishing;
    elapsed = ZuUIAnimTimeAtSpeed(last, speed);
    Stop(false);
    return true;
}

ZuUIAnimList::ZuUIAnimList() { g_list = this; }

ZuUIAnimList::~ZuUIAnimList() {
    // This runs while g_list is still set, so observers called here can still reach the list.
    StopAll(false);
    if (g_list == this) g_list = nullptr;
}

ZuUIAnimList* ZuUIGetAnimList() { return g_list; }

bool ZuUIAnimList::Update(int32_t deltaMs) {
    for (uint32_t i = 0; i < anims_.Size();) {
        ZuUIRunningAnim* a = anims_[i];
        if (a->Update(deltaMs)) {
            // An observer may have changed the list: find the record again.
            int32_t at = anims_.Find(a);
            if (at >= 0) anims_.Erase(uint32_t(at), uint32_t(at) + 1);
            delete a;
            continue;
        }
        ++i;
    }
    return anims_.Size() > 0;
}

// With finish set, the records stay in the list until the next Update; otherwise they are stopped
// and deleted now.
void ZuUIAnimList::StopAll(bool finish) {
    if (finish) {
        for (uint32_t i = 0; i < anims_.Size(); ++i) anims_[i]->Stop(true);
        return;
    }
    while (anims_.Size() > 0) {
        ZuUIRunningAnim* a = anims_[anims_.Size() - 1];
        // The record leaves the list before Stop, so an observer that changes the list cannot meet
        // it there.
        anims_.Erase(anims_.Size() - 1, anims_.Size());
        a->Stop(false);
        delete a;
    }
}

// Takes ownership even on failure: a record that cannot be stored is deleted and null is returned.
ZuUIRunningAnim* ZuUIAnimList::Add(ZuUIRunningAnim* anim) {
    if (anims_.PushBack(anim) == uint32_t(-1)) {
        delete anim;
        return nullptr;
    }
    return anim;
}

// The returned record belongs to the list and is valid only until it ends. Nothing is applied to
// the target before the list's next Update.
ZuUIRunningAnim* ZuUIStartAnimation(CZuUIAnimation* animation, CZuUIElement* target, bool looping,
                                    IZuUIAnimObserver* observer) {
    if (!g_list || !animation || !target) return nullptr;
    auto* a = new ZuUIRunningAnim(animation, target);
    a->looping = looping;
    a->observer = observer;
    return g_list->Add(a);
}

}  // namespace zu
