// The animation resource as the running animations read it: key frames in time order, each
// a time and the property values at that time.
#pragma once

#include <cstdint>

#include "engine/core/objects/managed.h"
#include "engine/core/objects/zu_array.h"
#include "engine/ui/style/style.h"

namespace zu {

class CZuUIAnimKeyFrame : public CZuManaged {
public:
    const char* GetClassName() const override { return "CZuUIAnimKeyFrame"; }

    int32_t time = -1;
    CZuUIPropertySet properties;
};

class CZuUIAnimation : public CZuResource {
public:
    CZuUIAnimation() = default;
    CZuUIAnimation(const CZuUIAnimation&) = delete;
    CZuUIAnimation& operator=(const CZuUIAnimation&) = delete;
    ~CZuUIAnimation() override {
        for (uint32_t i = 0; i < keyFrames.Size(); ++i) delete keyFrames[i];
    }
    const char* GetClassName() const override { return "CZuUIAnimation"; }
    bool HandleEvent(void*) override { return false; }

    // Appends a key frame (owned); frames must come in time order.
    CZuUIAnimKeyFrame* AddKeyFrame(int32_t time) {
        auto* k = new CZuUIAnimKeyFrame();
        k->time = time;
        keyFrames.PushBack(k);
        return k;
    }

    CZuVec2 animationSize{0x7fffffff, 0x7fffffff};
    CZuArray<CZuUIAnimKeyFrame*> keyFrames;
};

}  // namespace zu
