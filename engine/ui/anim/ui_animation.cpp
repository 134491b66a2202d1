/*
 * Keeps an animation's key frames: creates, frees, stores and loads them, and searches them for a
 * property's value. The array owns its keys, and loading discards the old ones before reading new
 * ones. The two exported searches share one template that moves a locator's cursor from key to
 * key, and ui_anim_value.h mixes the two values they find.
 */
#include "engine/ui/anim/ui_animation.h"

#include <strings.h>

#include "engine/core/serial/serialise.h"
#include "engine/core/util/text_parser.h"
#include "engine/ui/anim/ui_anim_value.h"

namespace zu {

namespace {
// The least a stored key takes: its name hash and time, then an empty UI set (name, parent,
// binding class, property count) with an empty style (name, has-inline byte).
constexpr uint64_t kMinKeyFrameBytes = 4 + 4 + (4 + 4 + 4 + 2) + (4 + 1);

template <bool kBackwards>
CZuPropertyBase* FindKey(CZuUIAnimDataLocator* loc, uint32_t h, int32_t* time) {
    if (!loc) return nullptr;
    // Each search restarts the cursor, so a find never depends on where the last one stopped. The
    // time is passed on at each key visited, so it belongs to the result only when a property is
    // returned.
    kBackwards ? loc->ResetPrev() : loc->ResetNext();
    while (CZuPropertySet* s = kBackwards ? loc->GetPrev(time) : loc->GetNext(time)) {
        if (CZuPropertyBase* p = s->FindProperty(h, true)) return p;
        kBackwards ? loc->StepPrev() : loc->StepNext();
    }
    return nullptr;
}
}  // namespace

CZuPropertyBase* ZuUIFindPrevKey(CZuUIAnimDataLocator* locator, uint32_t nameHash, int32_t* time) {
    return FindKey<true>(locator, nameHash, time);
}

CZuPropertyBase* ZuUIFindNextKey(CZuUIAnimDataLocator* locator, uint32_t nameHash, int32_t* time) {
    return FindKey<false>(locator, nameHash, time);
}

void CZuUIAnimKeyFrame::Serialise() {
    CZuManaged::Serialise();
    ZuSerialiseInt32(&time);
    properties.Serialise();
}

uint32_t CZuUIAnimKeyFrame::SetName(const char* name) {
    CZuManaged::SetName(name);
    return properties.SetName(name);
}

CZuUIAnimKeyFrame* CZuUIAnimation::AddKeyFrame(int32_t time) {
    CZuUIElementBucketScope scope;
    auto* k = new CZuUIAnimKeyFrame();
    k->time = time;
    keyFrames.PushBack(k);
    return k;
}

void CZuUIAnimation::DeleteKeyFrames() {
    for (uint32_t i = 0; i < keyFrames.Size(); ++i) delete keyFrames[i];
    keyFrames.Clear();
}

bool CZuUIAnimation::ParseAttribute(CZuTextParser* parser, const char* attribute) {
    if (strcasecmp(attribute, "animationSize") != 0) return CZuResource::ParseAttribute(parser, attribute);
    parser->ReadInt(&animationSize.x);
    parser->ReadInt(&animationSize.y);
    return true;
}

void CZuUIAnimation::Serialise() {
    CZuUIElementBucketScope scope;
    CZuManaged::Serialise();
    animationSize.Serialise();
    uint32_t count = keyFrames.Size();
    ZuSerialiseUInt32(&count);
    if (!ZuSerialiseIsReading()) {
        for (CZuUIAnimKeyFrame* k : keyFrames) k->Serialise();
        return;
    }
    // Loading replaces the keys rather than adding to them.
    DeleteKeyFrames();
    // A count the remaining bytes cannot hold is damage: nothing is made for it.
    if (ZuSerialiseFailed()) return;
    // The minimum is 27 bytes a key, so 270 bytes left admit a count of at most 10.
    if (uint64_t(count) > uint64_t(ZuSerialiseBytesLeft()) / kMinKeyFrameBytes) return ZuSerialiseSetFailed();
    // The -1 is a placeholder that the key's own Serialise overwrites. Each key joins the array
    // before it is read, so one whose read fails is still owned and freed later.
    for (uint32_t i = 0; i < count && !ZuSerialiseFailed(); ++i) AddKeyFrame(-1)->Serialise();
}

void CZuUIAnimation::Resolve() {
    for (CZuUIAnimKeyFrame* k : keyFrames) k->Resolve();
}

}  // namespace zu
