// The engine's surface description: colours, up to four texture stages, blending, alpha
// test, culling and depth offsets. Every new material starts as the context's default one.
#pragma once

#include <cstdint>

#include "engine/core/objects/managed.h"

namespace zu {

class CZuTexture;

enum : uint32_t {
    kMatUnlit = 0x2,
    kMatFlat = 0x4,
    kMatCullA = 0x8,
    kMatCullB = 0x10,
    kMatHidden = 0x40,
    kMatSoftwarePass = 0x80,
    kMatClampStage0 = 0x100,
    kMatStage0Direct = 0x200,
    kMatNoFog = 0x400,
    kMatDrawn = 0x1000,
    kMatAlphaBlendMask = 0x70000,
    kMatBlendMask = 0x380000,
    kMatEffectMask = 0x1c00000,
    kMatAlphaTestMask = 0x1e000000,
    kMatNoDepthWrite = 0x20000000,
};
inline constexpr int kMatAlphaBlendShift = 16, kMatBlendShift = 19, kMatEffectShift = 22, kMatAlphaTestShift = 25;

// Carried and stored with its material; nothing advances it.
struct ZuMaterialAnim {
    uint8_t bytes[8];
};

class CZuMaterial : public CZuResource {
public:
    // A copy of the context's default material (the built-in defaults while there is none).
    CZuMaterial();
    struct BuiltIn {};
    explicit CZuMaterial(BuiltIn) { MakeDefaults(); }
    CZuMaterial(const CZuMaterial&) = delete;
    CZuMaterial& operator=(const CZuMaterial&) = delete;
    ~CZuMaterial() override;

    void Serialise() override;
    void Resolve() override;
    bool HandleEvent(void*) override { return false; }
    const char* GetClassName() const override { return "CZuMaterial"; }
    void AddMenuItems(CZuMenu*) override {}
    void Replace(CZuManaged* other) override;

    void MakeDefaults();
    void CopyFrom(const CZuMaterial& source);

    void SetCullMode(int32_t mode);
    int32_t GetCullMode() const;
    bool IsDualTextureEffect() const;
    bool IsHidden() const { return flags & kMatHidden; }
    bool GetClampStage0() const { return flags & kMatClampStage0; }
    void SetClampStage0(bool on) { flags = on ? flags | kMatClampStage0 : flags & ~kMatClampStage0; }
    void SetFiltering(bool on);

    uint32_t GetAlphaBlend() const { return (flags & kMatAlphaBlendMask) >> kMatAlphaBlendShift; }
    void SetAlphaBlend(uint32_t mode) { SetField(kMatAlphaBlendMask, kMatAlphaBlendShift, mode); }
    uint32_t GetEffectPreset() const { return (flags & kMatEffectMask) >> kMatEffectShift; }
    void SetEffectPreset(uint32_t preset) { SetField(kMatEffectMask, kMatEffectShift, preset); }
    uint32_t GetAlphaTest() const { return (flags & kMatAlphaTestMask) >> kMatAlphaTestShift; }
    void SetAlphaTest(uint32_t mode) { SetField(kMatAlphaTestMask, kMatAlphaTestShift, mode); }

    uint32_t flags = 0;
    int16_t reserved = 0;
    uint8_t alphaRef = 0;
    int16_t zOffsetSw = 0;
    int16_t zOffsetHw = 0;
    uint32_t emissive = 0, ambient = 0, diffuse = 0, specular = 0;
    CZuTexture* textures[4] = {};
    void* frameLinks[3] = {};  // this frame's last batch per GL list kind
    ZuMaterialAnim* anim = nullptr;
    int16_t uvOffset[2][2] = {};
    CZuResource* technique = nullptr;

private:
    void SetField(uint32_t mask, int shift, uint32_t value) { flags = (flags & ~mask) | ((value << shift) & mask); }
    void ObtainAnim();
    void DropAnim();
    bool InFrameBuffer() const;
};

// Palette-lighting kind of a texture format, with its shift; kind -1 for none.
struct ZuPaletteLightingKind {
    int32_t kind;
    int32_t shift;
};
ZuPaletteLightingKind ZuGxPaletteLightingKindOf(int32_t format, bool extraFlag);

void ZuGxSetMaterial(CZuMaterial* material);
void ZuGxLockMaterial(CZuMaterial* material);
// A default material in the per-frame buffer, valid until the frame ends; null without room.
CZuMaterial* ZuGxAllocFrameMaterial();

// The context's two materials and its animating-materials array, made and destroyed by
// ZuGxInit and ZuGxTerminate.
void ZuGxCreateMaterials();
void ZuGxDestroyMaterials();
void ZuGxResetAnimatingMaterials();

}  // namespace zu
