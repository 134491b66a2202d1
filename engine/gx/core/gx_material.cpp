// Materials: defaults, copy, resolve, replace, the stored form and making one current.
//
// Stored form after the name hash: default marker (u8), flags (u32); with the marker only
// the stage 0 texture hash follows. Otherwise: Z offset sw (i16), Z offset hw (i16, after
// 0x30405), emissive, ambient, diffuse (4 x u8), specular (after 0x30600), texture count
// (u32, from 0x30600; 2 before) and the hashes, two dropped words (before 0x30603), the
// animation record (u8 present, then bytes 0, 2, 3, 5, 6, 7), alpha-test reference (from
// 0x30101) and the shader technique hash (from 0x30600).
#include "engine/gx/core/gx_material.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "engine/core/crt/crt.h"
#include "engine/core/image/image.h"
#include "engine/core/resources/res_group.h"
#include "engine/core/serial/serialise.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_texture.h"

namespace zu {

namespace {

// The search keeps the list free of duplicates, so callers may add a material that is already
// listed.
void AddAnimating(CZuMaterial* m) {
    if (g_zuGx && g_zuGx->animating && g_zuGx->animating->Find(m) < 0) g_zuGx->animating->PushBack(m);
}

void RemoveAnimating(CZuMaterial* m) {
    if (!g_zuGx || !g_zuGx->animating) return;
    CZuArray<CZuMaterial*>& a = *g_zuGx->animating;
    a.RemoveValue(m);
    if (a.Size() == 0 && !(g_zuGx->flags2 & kZuGxFlag2KeepAnimating)) a.SetCapacity(0);
}

}  // namespace

CZuMaterial::CZuMaterial() {
    if (g_zuGx && g_zuGx->defaultMaterial)
        CopyFrom(*g_zuGx->defaultMaterial);
    else
        MakeDefaults();
}

CZuMaterial::~CZuMaterial() {
    if (flags & kMatDrawn) ZuGxGLForgetMaterial(this);
    DropAnim();
}

// Judged by the object's own address. This decides where its animation record comes from and
// whether it may be freed.
bool CZuMaterial::InFrameBuffer() const {
    if (!g_zuGx || !g_zuGx->frameData) return false;
    auto p = reinterpret_cast<const uint8_t*>(this);
    return p >= g_zuGx->frameData && p < g_zuGx->frameData + g_zuGx->frameDataSize;
}

// A frame material takes its record from the frame buffer too and stays off the animating list,
// which would otherwise keep a pointer to memory reused after the frame. The record can be null
// when the buffer is full, and its bytes are not set here.
void CZuMaterial::ObtainAnim() {
    if (InFrameBuffer()) {
        anim = static_cast<ZuMaterialAnim*>(ZuGxFrameAlloc(sizeof(ZuMaterialAnim)));
        return;
    }
    anim = static_cast<ZuMaterialAnim*>(malloc(sizeof(ZuMaterialAnim)));
    AddAnimating(this);
}

void CZuMaterial::DropAnim() {
    if (!anim) return;
    // A record in the frame buffer is only let go; it did not come from malloc and must not reach
    // free.
    if (!InFrameBuffer()) {
        RemoveAnimating(this);
        free(anim);
    }
    anim = nullptr;
}

void CZuMaterial::MakeDefaults() {
    flags = 5u << kMatAlphaBlendShift;
    reserved = 0;
    alphaRef = 0;
    zOffsetSw = zOffsetHw = 0;
    emissive = 0xff000000;
    ambient = diffuse = 0xff808080;
    specular = 10u << 24;
    std::memset(textures, 0, sizeof(textures));
    std::memset(frameLinks, 0, sizeof(frameLinks));
    // Also runs from the constructors, where the member initialiser has already made the pointer
    // null, so nothing is freed.
    DropAnim();
    std::memset(uvOffset, 0, sizeof(uvOffset));
    technique = nullptr;
}

void CZuMaterial::CopyFrom(const CZuMaterial& s) {
    if (this == &s) return;
    CZuManaged::CopyFrom(s);
    // Both flags tell of the source's own state, as do the frame links cleared below, so the copy
    // starts without them. Texture pointers are shared, not duplicated.
    flags = s.flags & ~(kMatStage0Direct | kMatDrawn);
    reserved = s.reserved;
    emissive = s.emissive, ambient = s.ambient, diffuse = s.diffuse, specular = s.specular;
    std::memcpy(textures, s.textures, sizeof(textures));
    // The old record goes first, since ObtainAnim overwrites the pointer. The copy gets its own
    // record, so two materials never free the same one.
    DropAnim();
    if (s.anim) {
        ObtainAnim();
        if (anim) *anim = *s.anim;
    }
    std::memcpy(uvOffset, s.uvOffset, sizeof(uvOffset));
    zOffsetSw = s.zOffsetSw, zOffsetHw = s.zOffsetHw;
    std::memset(frameLinks, 0, sizeof(frameLinks));
    alphaRef = s.alphaRef;
    technique = s.technique;
}

// Mode 2 leaves kMatCullB as it was, which is harmless because GetCullMode looks at kMatCullA
// first. Modes other than 0, 1 and 2 change nothing.
void CZuMaterial::SetCullMode(int32_t mode) {
    if (mode == 0) flags = (flags | kMatCullB) & ~kMatCullA;
    if (mode == 1) flags &= ~(kMatCullA | kMatCullB);
    if (mode == 2) flags |= kMatCullA;
}

int32_t CZuMaterial::GetCullMode() const { return (flags & kMatCullA) ? 2 : (flags & kMatCullB) ? 0 : 1; }

bool CZuMaterial::IsDualTextureEffect() const {
    uint32_t e = GetEffectPreset();
    return e == 1 || e == 6;
}

// The setting lives in the textures, so it also reaches other materials that share them.
void CZuMaterial::SetFiltering(bool on) {
    for (CZuTexture* t : textures)
        if (t) t->SetFiltering(on);
}

void CZuMaterial::Resolve() {
    // With kMatStage0Direct set, stage 0 is left out of the lookup by hash and keeps its pointer.
    for (int32_t i = (flags & kMatStage0Direct) ? 1 : 0; i < 4; ++i)
        ZuResManagerResolveHash(reinterpret_cast<CZuResource**>(&textures[i]), "CZuTexture", 0);
    ZuResManagerResolveHash(&technique, "CZuGxShaderTechnique", 0);
    // These two presets need a second texture; without one the material falls back to preset 0.
    if (IsDualTextureEffect() && !textures[1]) SetEffectPreset(0);
    if (anim) AddAnimating(this);
}

// The list holds materials by address, so both are taken off it before the base class does the
// exchange, and this one is listed again if the replacement was animated. That is noted
// beforehand, as the replacement may not be usable afterwards.
void CZuMaterial::Replace(CZuManaged* other) {
    RemoveAnimating(this);
    free(anim);
    anim = nullptr;
    auto* replacement = static_cast<CZuMaterial*>(other);
    bool animated = replacement && replacement != this && replacement->anim;
    if (animated) RemoveAnimating(replacement);
    CZuResource::Replace(other);
    if (animated) AddAnimating(this);
}

void CZuMaterial::Serialise() {
    CZuManaged::Serialise();
    bool reading = ZuSerialiseIsReading();
    bool marker = false;
    if (!reading) {
        // The short form is chosen by comparing with a new material, hence with the context's
        // default one. Flags and stage 0 are left out of the comparison because the short form
        // stores them. Records are compared by pointer, so an animated material always takes the
        // long form.
        CZuMaterial fresh;
        // Stages 2 and 3 count too: the short form has room for stage 0 only.
        marker = reserved == fresh.reserved && zOffsetSw == fresh.zOffsetSw && zOffsetHw == fresh.zOffsetHw &&
                 emissive == fresh.emissive && ambient == fresh.ambient && diffuse == fresh.diffuse &&
                 specular == fresh.specular && textures[1] == fresh.textures[1] && textures[2] == fresh.textures[2] &&
                 textures[3] == fresh.textures[3] && anim == fresh.anim && alphaRef == fresh.alphaRef &&
                 technique == fresh.technique;
    }
    ZuSerialiseBool(&marker);
    ZuSerialiseUInt32(&flags);
    if (reading) {
        // Stage 0 comes from the stream as a hash, so Resolve must not skip it.
        flags &= ~kMatStage0Direct;
        uint32_t v = ZuSerialiseGetVersion();
        // Older data with alpha blend 0 is given mode 5, the built-in default; version 0 is left
        // alone.
        if (v != 0 && v < 0x30409 && GetAlphaBlend() == 0) SetAlphaBlend(5);
    }
    if (marker) {
        ZuSerialiseManagedHash(reinterpret_cast<CZuManaged**>(&textures[0]));
        return;
    }
    ZuSerialiseInt16(&zOffsetSw);
    if (ZuSerialiseAtLeast(0x30406)) ZuSerialiseInt16(&zOffsetHw);
    ZuSerialiseUInt8(reinterpret_cast<uint8_t*>(&emissive), 4);
    ZuSerialiseUInt8(reinterpret_cast<uint8_t*>(&ambient), 4);
    ZuSerialiseUInt8(reinterpret_cast<uint8_t*>(&diffuse), 4);
    if (ZuSerialiseAtLeast(0x30601)) ZuSerialiseUInt8(reinterpret_cast<uint8_t*>(&specular), 4);
    uint32_t count = 2;
    if (!reading && ZuSerialiseAtLeast(0x30600)) count = 4;
    if (ZuSerialiseAtLeast(0x30600)) ZuSerialiseUInt32(&count);
    // The count comes from the stream and indexes a four-entry array, so a larger one fails the
    // load before any hash is read. With a smaller one the remaining stages keep what they held.
    if (reading && count > 4) {
        k7qDebugErrorPrintf("Material 0x%08x: %u texture stages", nameHash_, count);
        ZuSerialiseSetFailed();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) ZuSerialiseManagedHash(reinterpret_cast<CZuManaged**>(&textures[i]));
    // Older streams hold five more bytes here; they must be passed over to keep the following
    // fields in place.
    if (!ZuSerialiseAtLeast(0x30603)) {
        uint32_t dropped = 0;
        uint8_t droppedByte = 0;
        ZuSerialiseUInt32(&dropped);
        ZuSerialiseUInt8(&droppedByte);
    }
    uint8_t present = anim != nullptr;
    ZuSerialiseUInt8(&present);
    if (reading) {
        DropAnim();
        if (present) {
            ObtainAnim();
            // Bytes 1 and 4 are not in the stream and stay 0; the other six are overwritten below.
            if (anim) *anim = ZuMaterialAnim{{0, 0, 0, 1, 0, 0, 0, 1}};
        }
    }
    if (present) {
        // If no record could be had, the six bytes still have to be read, so they go to a scratch
        // one and the stream stays in step.
        ZuMaterialAnim scratch = {};
        ZuMaterialAnim& a = anim ? *anim : scratch;
        for (int32_t i : {0, 2, 3, 5, 6, 7}) ZuSerialiseUInt8(&a.bytes[i]);
    }
    if (ZuSerialiseAtLeast(0x30101)) ZuSerialiseUInt8(&alphaRef);
    if (ZuSerialiseAtLeast(0x30600)) ZuSerialiseManagedHash(reinterpret_cast<CZuManaged**>(&technique));
}

// The four listed formats have fixed pairs; for the 1555 ones the number in the name plus the
// shift is 8, so PALETTE5 gives {1, 3}. Others go by texel size: 4 bits give kind 0, or 5 with the
// extra flag, 8 bits give 4 or 6.
ZuPaletteLightingKind ZuGxPaletteLightingKindOf(int32_t format, bool extraFlag) {
    switch (format) {
    case PALETTE7_ABGR_1555: return {3, 1};
    case PALETTE6_ABGR_1555: return {2, 2};
    case PALETTE5_ABGR_1555: return {1, 3};
    case PALETTE4_ABGR_4444: return {7, 0};
    default: break;
    }
    uint32_t t = GetFormatTexelBits(format);
    if (t == 4) return {extraFlag ? 5 : 0, 0};
    if (t == 8) return {extraFlag ? 6 : 4, 0};
    return {-1, 0};
}

// Does nothing while a material is locked, so drawing code may go on setting its own without
// effect.
void ZuGxSetMaterial(CZuMaterial* m) {
    CZuGxContext* c = g_zuGx;
    if (!c || c->lockedMaterial || !m) return;
    c->flags2 &= ~kZuGxFlag2NoDraw;
    c->currentMaterial = m;
    // Palette-lighting entries are all lit ones (kinds 0 to 4) in this build: none needs its
    // kind set again per material, so only the upload state of the stages matters here.
    for (CZuTexture* t : m->textures)
        if (t && !t->IsUploaded()) c->flags2 |= kZuGxFlag2NoDraw;
    // Each group of values is copied only if its mode bit is set; otherwise the context keeps
    // those set by other means.
    if (c->modeFlags & kZuGxModeMaterialColours)
        c->emissive = m->emissive, c->ambient = m->ambient, c->diffuse = m->diffuse;
    if (c->modeFlags & kZuGxModeMaterialZOffset)
        c->zOffset =
            static_cast<int16_t>(c->zOffsetBase + ((c->modeFlags & kZuGxModeHwRaster) ? m->zOffsetHw : m->zOffsetSw));
    if (c->modeFlags & kZuGxModeMaterialUVOffset) std::memcpy(c->uvOffset, m->uvOffset, sizeof(c->uvOffset));
    if (m->GetEffectPreset() == 3)
        c->modeFlags |= kZuGxModeEnvMap;
    else
        c->modeFlags &= ~kZuGxModeEnvMap;
}

void ZuGxLockMaterial(CZuMaterial* m) {
    if (!g_zuGx) return;
    // The old lock has to go first, or ZuGxSetMaterial would return at once. Passing null just
    // unlocks and leaves the current material in place.
    g_zuGx->lockedMaterial = nullptr;
    if (m) ZuGxSetMaterial(m);
    g_zuGx->lockedMaterial = m;
}

// Built in place in the frame buffer. It must not be deleted: its memory is simply reused after
// the frame reset.
CZuMaterial* ZuGxAllocFrameMaterial() {
    void* p = ZuGxFrameAlloc(sizeof(CZuMaterial));
    return p ? new (p) CZuMaterial() : nullptr;
}

void ZuGxCreateMaterials() {
    CZuGxContext& c = *g_zuGx;
    c.animating = new CZuArray<CZuMaterial*>();
    // Built from the fixed defaults, as there is no context default to copy yet. The second
    // material is made after this one is installed and so starts as its copy.
    CZuMaterial* d = new CZuMaterial(CZuMaterial::BuiltIn{});
    d->flags &= ~0x3u;
    d->SetAlphaBlend(5);
    d->flags &= ~(kMatBlendMask | kMatEffectMask);
    if (c.flags2 & kZuGxFlag2LegacyMaterials) {
        d->emissive = 0xff000000;
        d->ambient = d->diffuse = 0xff808080;
    } else {
        d->emissive = 0;
        d->ambient = d->diffuse = 0xffffffff;
    }
    c.defaultMaterial = d;
    c.secondMaterial = new CZuMaterial();
}

void ZuGxResetAnimatingMaterials() {
    if (!g_zuGx || !g_zuGx->animating) return;
    // Only the list is emptied; the records still belong to their materials.
    g_zuGx->animating->SetSize(0);
    if (!(g_zuGx->flags2 & kZuGxFlag2KeepAnimating)) g_zuGx->animating->SetCapacity(0);
}

void ZuGxDestroyMaterials() {
    CZuGxContext& c = *g_zuGx;
    // The materials go before the array, because their destructors may still take them off it.
    delete c.secondMaterial;
    delete c.defaultMaterial;
    c.secondMaterial = c.defaultMaterial = c.currentMaterial = c.lockedMaterial = nullptr;
    delete c.animating;
    c.animating = nullptr;
}

}  // namespace zu
