// The engine's texture resource: an image with optional mipmap images, and the state the
// hardware (GL ES) and software back ends keep for it once it is uploaded.
#pragma once

#include <cstdint>

#include "engine/core/image/image.h"
#include "engine/core/objects/managed.h"

namespace zu {

enum : uint32_t {
    kTexUploaded = 0x1,
    kTexOld = 0x2,
    kTexUploadOnLoad = 0x4,
    kTexTranslucent = 0x8,
    kTexOpaque = 0x10,
    kTexNoFiltering = 0x40,
    kTexPage = 0x100,
    kTexPaletteStore = 0x200,
    kTexOwnsTable = 0x400,
    kTexSw565 = 0x800,
    kTexShared = 0x1000,
    kTexSoftware = 0x2000,
    kTexHardware = 0x4000,
    kTexModifiable = 0x8000,
    kTexHardwareOnly = 0x20000,
    kTexNoMipmaps = 0x40000,
    kTexClamp = 0x80000,
    kTexMipStateAfterSw = 0x100000,
    kTexFreeUnlessHw = 0x800000,
    kTexNoImage = 0x2000000,
    kTexRenderTarget = 0x4000000,
    kTexGLName = 0x10000000,
    kTexCubeMap = 0x20000000,
};

class CZuTexture;

// One back end's part of a texture.
struct ZuTextureHooks {
    void (*create)(CZuTexture* texture);
    void (*upload)(CZuTexture* texture, CZuImage* work);
    void (*destroy)(CZuTexture* texture);
};
extern ZuTextureHooks g_zuTexSwHooks, g_zuTexHwHooks;

// The shared-texel source of a texture: 0 is the font loader's while it loads a font, 1 the
// resource manager's.
using ZuTextureLookup = CZuTexture* (*)(CZuTexture* texture);
void ZuGxSetTextureLookupHook(int32_t index, ZuTextureLookup hook);

struct ZuTextureSwRecord {
    void* area;
    void* mipTable[8];
    uint8_t levels;
};

class CZuTexture : public CZuResource {
public:
    CZuTexture();
    CZuTexture(const CZuTexture&) = delete;
    CZuTexture& operator=(const CZuTexture&) = delete;
    ~CZuTexture() override;

    void Serialise() override;
    void Resolve() override;
    bool HandleEvent(void*) override { return false; }
    const char* GetClassName() const override { return "CZuTexture"; }
    void AddMenuItems(CZuMenu*) override {}
    void Replace(CZuManaged* other) override;
    virtual void Upload();

    void LoadFromFile(const char* path);
    void CopyFromImage(const CZuImage& source);
    void CreateImage(uint32_t width, uint32_t height, int32_t format, uint32_t pitch, void* texels, void* palette);
    void SetModifiable(bool on);
    void SetFiltering(bool on);
    void SetMipMapping(bool on);
    void SetClamping(bool on) { flags = on ? flags | kTexClamp : flags & ~kTexClamp; }
    void ChangeTexels(const void* data, int32_t format);
    void ChangePalette(const void* data, int32_t format);
    void CopyTexelsTo(void* destination, int32_t format) const;
    void SetTable32(uint32_t* table, bool owned);
    bool HasAlpha(const CZuImage* from, uint32_t threshold) const;
    void ClassifyAlpha();
    void ClassifyAlphaFromPalette(const CZuImage& from);
    void FreeMipmaps();
    void FreeImageData();
    bool IsUploaded() const { return flags & kTexUploaded; }
    // Binds the texture and sets its GL filters; only when uploaded with the hardware
    // rasteriser installed, unless forced.
    void ApplyFilterState(bool force = false);
    static bool GetBaseSharedName(char* buffer, uint32_t size);

    CZuImage image;
    uint32_t flags = 0;
    CZuImage** mipmaps = nullptr;
    uint32_t mipCount = 0;
    uint8_t swFormat = 0;
    uint8_t hwFormat = 0;
    ZuTextureSwRecord sw = {};
    void* paletteLighting = nullptr;
    uint32_t* table32 = nullptr;
    void* swObject = nullptr;
    uint32_t sharedHash = 0;
    uint32_t glName = 0xffffffffu;
    uint8_t sizeShift[2] = {};
    uint16_t uvScale[2] = {4096, 4096};  // 12-bit fraction; page textures go past 1.0
    uint16_t useCount = 0;               // holders in the game's shared texture cache

    // The hardware part's upload that waits for the texture's first draw (owned by it).
    void* glWaiting = nullptr;

    // The texture whose texels this one shares, through the installed lookup hooks.
    CZuTexture* LookUpShared();
    // Whether Upload frees the image data once the back ends have it.
    bool FreesDataAfterUpload() const;

private:
    void ApplySharedTexels();
    // A waiting hardware upload that reads the image goes to GL before the image changes.
    void SendWaitingImage();
};

bool ZuImageIsCompressedFormat(int32_t format);

// What the GL upload hands to GL for a texture: its levels in GL's layout.
struct ZuGLUploadPlan {
    CZuImage level0;       // converted and sized (may share the texture's texels)
    uint32_t glFormat = 0, glType = 0;
    bool paletted = false;  // glCompressedTexImage2D of the palette block
    uint32_t firstLevel = 0;
    uint32_t levelCount = 1;  // levels uploaded, level 0 included
    uint8_t* chain = nullptr;  // levels 1 and up, one after another
    uint32_t chainBytes = 0;
    bool chainOnHeap = false;
    uint8_t* block = nullptr;  // the paletted block
    uint32_t blockBytes = 0;
    int32_t uploadFormat = 0;
};
// Converts, sizes and builds the mip chain; false when the format cannot go to GL directly.
bool ZuGxPrepareGLUpload(CZuTexture* texture, int32_t maxSize, ZuGLUploadPlan* plan);
// The same for an image standing for the texture's (a face of a cube map).
bool ZuGxPrepareGLUpload(CZuTexture* texture, const CZuImage& image, int32_t maxSize, ZuGLUploadPlan* plan);
void ZuGxReleaseGLUpload(ZuGLUploadPlan* plan);
// A texture's upload that waited for its first draw, sent now (it binds the texture on unit 0);
// false when none waited. Drawing and whatever re-specifies the texture's GL levels call it first.
bool ZuGxGLCompleteUpload(CZuTexture* texture);
// Forgets a waiting upload (its GL texture is re-made or deleted).
void ZuGxGLDropWaitingUpload(CZuTexture* texture);
// Whether a waiting upload reads the texture's own image, which must then stay until it is sent.
bool ZuGxGLUploadWaitsOnImage(const CZuTexture* texture);
// Re-specifies level 0 of an uploaded texture that GL takes as it is (no mipmaps, power-of-two
// sizes); false when a full upload is needed.
bool ZuGxGLChangeLevel0(CZuTexture* texture, const void* texels, int32_t format);
// The GL format and type of a direct image format; false for the others.
bool ZuGxGLFormatOf(int32_t format, uint32_t* glFormat, uint32_t* glType);
// Level 0 of the texture's image size and format, its texels left undefined; false when the
// texture has no hardware part or GL takes its format only through a conversion.
bool ZuGxGLCreateStorage(CZuTexture* texture);
// The installer of the hardware rasteriser calls it.
void ZuGxInstallGLTextureHooks();

}  // namespace zu
