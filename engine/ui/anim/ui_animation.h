// The animation resource as the running animations read it: key frames in time order, each
// a time and the property values at that time. Stored form: the name hash, animationSize
// (two int32), the key count (uint32), then each key (name hash, time, its UI set).
#pragma once

#include <cstdint>

#include "engine/core/objects/managed.h"
#include "engine/core/objects/zu_array.h"
#include "engine/ui/style/style.h"

namespace zu {

class CZuUIAnimKeyFrame : public CZuManaged, public IZuDecomposable {
public:
    void Serialise() override;
    void Resolve() override { properties.Resolve(); }
    uint32_t SetName(const char* name) override;
    const char* GetClassName() const override { return "CZuUIAnimKeyFrame"; }

    int32_t time = -1;
    CZuUIPropertySet properties;
};

class CZuUIAnimation : public CZuResource {
public:
    CZuUIAnimation() = default;
    CZuUIAnimation(const CZuUIAnimation&) = delete;
    CZuUIAnimation& operator=(const CZuUIAnimation&) = delete;
    ~CZuUIAnimation() override { DeleteKeyFrames(); }
    bool ParseAttribute(CZuTextParser* parser, const char* attribute) override;
    void Serialise() override;
    void Resolve() override;
    const char* GetClassName() const override { return "CZuUIAnimation"; }
    bool HandleEvent(void*) override { return false; }

    // Appends a key frame (owned); frames must come in time order.
    CZuUIAnimKeyFrame* AddKeyFrame(int32_t time);
    void DeleteKeyFrames();

    CZuVec2 animationSize{0x7fffffff, 0x7fffffff};
    CZuArray<CZuUIAnimKeyFrame*> keyFrames;
};

}  // namespace zu
