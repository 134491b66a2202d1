// The hardware back end's texture part: the formats GL takes, the conversion into them, the
// power-of-two rule, the mip chain and the filters, all through the engine GL layer.
#include <cstring>
#include <iterator>
#include <new>
#include <optional>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_build_data.h"
#include "engine/gx/core/gx_compression.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_cube_map.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_layer.h"

namespace zu {

namespace {

struct GLFormatRow {
    int32_t format;
    uint32_t glFormat, glType, paletteEntries;
};
constexpr GLFormatRow kGLFormats[] = {
    {RGB_565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0},
    {RGBA_4444, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0},
    {RGBA_5551, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 0},
    {BGR_888, GL_RGB, GL_UNSIGNED_BYTE, 0},
    {ABGR_8888, GL_RGBA, GL_UNSIGNED_BYTE, 0},
    {A_8, GL_ALPHA, GL_UNSIGNED_BYTE, 0},
    {PALETTE4_RGB_888, GL_PALETTE4_RGB8_OES, 0, 16},
    {PALETTE4_RGBA_8888, GL_PALETTE4_RGBA8_OES, 0, 16},
    {PALETTE4_RGB_565, GL_PALETTE4_R5_G6_B5_OES, 0, 16},
    {PALETTE4_RGBA_4444, GL_PALETTE4_RGBA4_OES, 0, 16},
    {PALETTE4_RGBA_5551, GL_PALETTE4_RGB5_A1_OES, 0, 16},
    {PALETTE8_RGB_888, GL_PALETTE8_RGB8_OES, 0, 256},
    {PALETTE8_RGBA_8888, GL_PALETTE8_RGBA8_OES, 0, 256},
    {PALETTE8_RGB_565, GL_PALETTE8_R5_G6_B5_OES, 0, 256},
    {PALETTE8_RGBA_4444, GL_PALETTE8_RGBA4_OES, 0, 256},
    {PALETTE8_RGBA_5551, GL_PALETTE8_RGB5_A1_OES, 0, 256},
};

// Formats GL cannot take, and what they go to GL as.
constexpr int32_t kGLSubstitutes[][2] = {
    {RGB_332, RGB_565}, {BGR_233, RGB_565}, {BGR_565, RGB_565}, {ABGR_4444, RGBA_4444},
    {ABGR_1555, RGBA_5551}, {RGB_888, BGR_888}, {RGBA_6666, ABGR_8888}, {ABGR_6666, ABGR_8888},
    {RGBA_8888, ABGR_8888}, {RGBA_AAA2, ABGR_8888}, {ABGR_2AAA, ABGR_8888}, {ARGB_8888, ABGR_8888},
    {A5_PALETTE3_BGR_555, ABGR_8888}, {A3_PALETTE5_BGR_555, ABGR_8888},
    {PALETTE4_ABGR_1555, PALETTE4_RGBA_5551}, {PALETTE4_BGR555, PALETTE4_RGBA_5551},
    {PALETTE8_ABGR_1555, PALETTE8_RGBA_5551}, {PALETTE7_ABGR_1555, PALETTE8_RGBA_5551},
    {PALETTE6_ABGR_1555, PALETTE8_RGBA_5551}, {PALETTE5_ABGR_1555, PALETTE8_RGBA_5551},
    {PALETTE8_BGR555, PALETTE8_RGBA_5551},
};

// The direct form of a GL palette format's entries, and the alpha form of direct formats.
constexpr int32_t kGLExpanded[][2] = {
    {PALETTE4_RGB_888, BGR_888},   {PALETTE4_RGBA_8888, ABGR_8888}, {PALETTE4_RGB_565, RGB_565},
    {PALETTE4_RGBA_4444, RGBA_4444}, {PALETTE4_RGBA_5551, RGBA_5551}, {PALETTE8_RGB_888, BGR_888},
    {PALETTE8_RGBA_8888, ABGR_8888}, {PALETTE8_RGB_565, RGB_565},   {PALETTE8_RGBA_4444, RGBA_4444},
    {PALETTE8_RGBA_5551, RGBA_5551},
};

const GLFormatRow* GLRow(int32_t format) {
    for (const GLFormatRow& r : kGLFormats)
        if (r.format == format) return &r;
    return nullptr;
}

int32_t Lookup(const int32_t (*table)[2], size_t n, int32_t format) {
    for (size_t i = 0; i < n; ++i)
        if (table[i][0] == format) return table[i][1];
    return format;
}

uint32_t Pow2(uint32_t v) {
    uint32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

uint8_t SizeShift(uint32_t v) {
    uint32_t log = 0;
    while ((1u << log) < v) ++log;
    return static_cast<uint8_t>(16 - log);
}

int32_t BackEndKind() { return g_zuGx && g_zuGx->backEndKind ? g_zuGx->backEndKind : 3; }

bool Keyed(const CZuImage& image) { return image.UsesColourKey() && image.HasColourKey(); }

// The format GL receives for an image.
int32_t GLFormatFor(const CZuTexture& t, const CZuImage& image, bool translucent) {
    bool forced = t.hwFormat != 0;
    int32_t f = Lookup(kGLSubstitutes, std::size(kGLSubstitutes), forced ? t.hwFormat : image.format);
    if (!forced) {
        f = Lookup(kGLExpanded, std::size(kGLExpanded), f);
        if (translucent && f == RGB_565) f = RGBA_4444;
        if (translucent && f == BGR_888) f = ABGR_8888;
    }
    // What no row takes goes through the lossless direct form.
    if (!GLRow(f) && !ZuImageFormatIsCompressed(f)) f = ABGR_8888;
    return f;
}

void StoreSizeShifts(CZuTexture* t, uint32_t w, uint32_t h) {
    t->sizeShift[0] = SizeShift(w ? w : 1);
    t->sizeShift[1] = SizeShift(h ? h : 1);
}

// What an upload decides before it converts anything: the format GL receives, the size of
// level 0 and the first level sent.
struct GLUploadChoice {
    bool keyed = false;
    int alphaBelow = -1;  // the image's HasAlphaBelow(255), -1 when not asked
    int32_t format = 0;
    const GLFormatRow* row = nullptr;
    bool mipmaps = false;
    uint32_t width = 0, height = 0, first = 0;
};

bool ChooseGLUpload(CZuTexture* t, const CZuImage& image, int32_t maxSize, GLUploadChoice* c) {
    if (!image.texels || !image.width || !image.height) return false;
    c->keyed = Keyed(image);
    // Asked at most once: the picture shared as level 0 below gives the same answer.
    bool translucent = (t->flags & kTexTranslucent) || c->keyed || (c->alphaBelow = image.HasAlphaBelow(255));
    c->format = GLFormatFor(*t, image, translucent);
    c->row = GLRow(c->format);
    if (!c->row) return false;
    if (c->row->paletteEntries) t->flags |= kTexNoMipmaps;
    c->mipmaps = !(t->flags & kTexNoMipmaps) && !(t->flags & kTexCubeMap);
    uint32_t w = image.width, h = image.height;
    bool keepSize = BackEndKind() == 3 && !c->mipmaps && (t->flags & kTexClamp);
    if (!keepSize) w = Pow2(w), h = Pow2(h);
    uint32_t first = 0;
    if (c->mipmaps) {
        int32_t offset = 0;
        api::k7qConfigGetInt("GX", "GLMipmapOffset", &offset);
        first = offset > 0 ? static_cast<uint32_t>(offset) : 0;
    }
    if (maxSize > 0) {
        while ((w >> first) > uint32_t(maxSize) || (h >> first) > uint32_t(maxSize)) ++first;
        // Without a chain the size is cut at once.
        if (!c->mipmaps) w >>= first, h >>= first, first = 0;
    }
    c->width = w, c->height = h, c->first = first;
    return true;
}

// Level 0 is the image itself: same format and size, rows tight, no key to clear.
bool SharesImage(const CZuImage& image, const GLUploadChoice& c) {
    return c.format == image.format && c.width == image.width && c.height == image.height &&
           image.pitch == ZuImageComputePitch(c.format, image.width) && !c.keyed;
}

// Converts, sizes, classifies (when asked) and builds the chain. frameChain: the chain may
// take the frame's data buffer, which only an upload outside a frame may.
bool BuildGLUpload(CZuTexture* t, const CZuImage& image, const GLUploadChoice& c, ZuGLUploadPlan* plan,
                   bool classify, bool frameChain) {
    plan->glFormat = c.row->glFormat;
    plan->glType = c.row->glType;
    plan->paletted = c.row->paletteEntries != 0;
    plan->uploadFormat = c.format;
    CZuImage& out = plan->level0;
    const bool shared = SharesImage(image, c);
    if (shared) {
        out.ShareData(image);
    } else {
        out.flags = image.flags & (kImageHasAlpha | kImageNoColourKey);
        if (!out.SetSize(c.format, c.width, c.height)) return false;
        if (!image.ConvertInto(&out, nullptr, 0, nullptr, 0)) return false;
        if (c.keyed && ZuImageFormatRow(c.format).alpha) out.MakeTransparent(0, 255, 0, 255);
    }
    if (classify && !plan->paletted && !(t->flags & kTexTranslucent) &&
        (shared && c.alphaBelow >= 0 ? c.alphaBelow == 1 : out.HasAlphaBelow(255)))
        t->flags |= kTexTranslucent;

    if (plan->paletted) {
        // The palette (888 and 8888 entries byte-reversed), then the indices (16-entry
        // palettes with each byte's nibbles swapped).
        uint32_t row = (out.GetTexelBits() * out.width + 7) / 8;
        uint32_t paletteBytes = out.GetPaletteBytes(), texelBytes = row * out.height;
        plan->blockBytes = paletteBytes + texelBytes;
        plan->block = static_cast<uint8_t*>(malloc(plan->blockBytes));
        if (!plan->block) return false;
        bool swapNibbles = c.row->paletteEntries == 16;
        uint32_t entry = paletteBytes / c.row->paletteEntries;
        const uint8_t* pal = static_cast<const uint8_t*>(out.palette);
        for (uint32_t i = 0; i < paletteBytes; i += entry)
            for (uint32_t b = 0; b < entry; ++b)
                plan->block[i + b] = entry >= 3 ? pal[i + entry - 1 - b] : pal[i + b];
        // GL takes the rows tightly packed.
        uint8_t* indices = plan->block + paletteBytes;
        for (uint32_t y = 0; y < out.height; ++y) {
            const uint8_t* in = static_cast<const uint8_t*>(out.texels) + size_t(y) * out.pitch;
            for (uint32_t i = 0; i < row; ++i)
                indices[y * row + i] = swapNibbles ? static_cast<uint8_t>((in[i] << 4) | (in[i] >> 4)) : in[i];
        }
        return true;
    }

    if ((t->flags & kTexTranslucent) && !(image.flags & kImageHasAlpha)) {
        if (out.texels == image.texels) out.MakeOwned(kImageOwnsTexels);
        out.FillTransparentColours(128, 2);
    }
    if (!c.mipmaps) return true;
    int32_t count = -1;
    plan->chainBytes = ZuImageMipLevelBytes(&out, &count);
    if (count <= 1) return true;
    plan->chain = frameChain ? static_cast<uint8_t*>(ZuGxFrameAlloc(plan->chainBytes)) : nullptr;
    if (!plan->chain) {
        plan->chain = static_cast<uint8_t*>(malloc(plan->chainBytes));
        plan->chainOnHeap = true;
    }
    if (!plan->chain || !ZuImageBuildMipLevels(&out, static_cast<uint32_t>(count), plan->chain, (t->flags & kTexTranslucent) != 0)) return true;
    plan->levelCount = static_cast<uint32_t>(count);
    plan->firstLevel = c.first < plan->levelCount ? c.first : plan->levelCount - 1;
    return true;
}

// Whether heap 6, where the GL layer keeps what it was given, has a free block of at least
// twice the bytes (the rest stays for the layer's own records).
bool GLRecordsHaveRoom(size_t bytes) {
    ZuGLHeapScope scope;
    const int32_t largest = api::k7qMemoryGetInt(K7Q_MEMORY_PROP_LARGEST_FREE);
    return largest > 0 && bytes <= size_t(largest) / 2;
}

// A copy of the image's data in heap 6, among the data the GL layer keeps for GL: the
// texture frees its own after the upload as it would, so its heap holds no more than then.
bool HoldAmongGLRecords(const CZuImage& image, CZuImage* held) {
    const size_t bytes = image.GetDataSize() + (image.palette ? image.GetPaletteBytes() : 0);
    if (!GLRecordsHaveRoom(bytes)) return false;
    ZuGLHeapScope scope;
    held->ShareData(image);
    held->flags &= uint16_t(~kImageUseImageBucket);
    held->MakeOwned(kImageOwnsTexels | kImageOwnsPalette);
    if ((held->flags & kImageOwnsTexels) && (!image.palette || (held->flags & kImageOwnsPalette))) return true;
    held->FreeBuffers();
    return false;
}

// A texture's picture waiting for its first draw: the image (a copy in heap 6, or borrowing
// the data the texture keeps) and what its upload chose.
struct GLWaitingUpload {
    CZuImage image;
    GLUploadChoice choice;
    bool borrowed = false;  // the buffers are still the texture's, which keeps its data
};

void DeleteWaiting(GLWaitingUpload* waiting) {
    if (!waiting) return;
    if (!waiting->borrowed) {
        ZuGLHeapScope scope;
        waiting->image.FreeBuffers();
    }
    delete waiting;
}

// Whether the upload of the texture's own image can wait for the first draw, and if so the
// waiting upload made, with all that the upload leaves in the texture (its flags, format and
// size shifts) as the upload at once leaves them. The texels it waits with are those of the
// upload: an image the upload frees is copied to heap 6 first (none waits when that heap has
// no room), and one the texture keeps is sent before the texture changes or frees it. It waits only where the converted picture's
// alpha is known from the image's: a conversion at the same size maps each alpha on its own,
// keeping it below half its range or not, and mixing alphas of at least half gives at least
// half.
bool WaitForFirstDraw(CZuTexture* t, const CZuImage& image, const GLUploadChoice& c) {
    if ((t->flags & (kTexSoftware | kTexCubeMap)) || c.row->paletteEntries ||
        ZuImageFormatIsAlphaIndex(image.format))
        return false;
    const bool sameSize = c.width == image.width && c.height == image.height;
    const bool alphaOut = ZuImageFormatRow(c.format).alpha != 0;
    bool below = false;
    if (!(t->flags & kTexTranslucent)) {
        if (c.keyed) {
            // The key's opaque magenta texels of a direct image become transparent where the
            // size keeps them.
            if (!sameSize || !alphaOut || image.IsPalettised()) return false;
            below = true;
        } else {
            const bool source = c.alphaBelow >= 0 ? c.alphaBelow == 1 : image.HasAlphaBelow(255);
            if (source && !sameSize) return false;
            below = source && alphaOut;
        }
    }
    auto* waiting = new (std::nothrow) GLWaitingUpload;
    if (!waiting) return false;
    waiting->borrowed = !t->FreesDataAfterUpload();
    if (waiting->borrowed) {
        waiting->image.ShareData(image);
    } else if (!HoldAmongGLRecords(image, &waiting->image)) {
        DeleteWaiting(waiting);
        return false;
    }
    waiting->choice = c;
    t->glWaiting = waiting;
    if (below) t->flags |= kTexTranslucent;
    // The chain's level count decides the first level sent, as the upload at once finds it.
    uint32_t levels = 1;
    if (c.mipmaps) {
        uint32_t m = c.width > c.height ? c.width : c.height;
        while (m > 1) m >>= 1, ++levels;
    }
    const uint32_t first = levels > 1 ? (c.first < levels ? c.first : levels - 1) : 0;
    StoreSizeShifts(t, c.width >> first, c.height >> first);
    return true;
}

void ApplyLevel0(GLenum target, const ZuGLUploadPlan& plan, uint32_t level, uint32_t w, uint32_t h,
                 const void* texels) {
    ZuGLTexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(plan.glFormat), static_cast<GLsizei>(w),
                   static_cast<GLsizei>(h), 0, plan.glFormat, plan.glType, texels);
}

void HwCreate(CZuTexture* t) { t->glName = 0xffffffffu; }

void HwDestroy(CZuTexture* t) {
    ZuGxGLDropWaitingUpload(t);
    if ((t->flags & kTexGLName) && t->glName != 0xffffffffu) ZuGLDeleteTextures(1, &t->glName);
    t->glName = 0xffffffffu;
    t->flags &= ~kTexGLName;
}

void UploadPlaceholder(CZuTexture* t, CZuImage* work) {
    static constexpr uint8_t kColours[7][3] = {{0, 0, 255}, {0, 255, 0},   {255, 0, 0},    {255, 0, 255},
                                               {255, 255, 0}, {0, 255, 255}, {255, 255, 255}};
    uint32_t i = g_zuGx ? g_zuGx->textureCount++ % 7 : 0;
    ZuGLPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ZuGLTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, kColours[i]);
    t->flags |= kTexGLName;
    work->format = BGR_888;
}

// One compressed block to the target; false (reported) when nothing took it.
bool UploadBlock(CZuTexture* t, GLenum target, int32_t format, const uint8_t* block, uint32_t bytes) {
    if (format == COMPRESSED) format = block && bytes >= 2 ? block[0] | block[1] << 8 : 0;
    CZuGxCompressionHandler* handler = ZuGxFindCompressionHandler(format);
    if (!handler) {
        k7qDebugErrorPrintf("Texture 0x%08x: no handler uploads compressed format %d", t->NameHash(), format);
        return false;
    }
    if (!handler->Upload(t, target, block, bytes)) {
        k7qDebugErrorPrintf("Texture 0x%08x: compressed upload refused", t->NameHash());
        return false;
    }
    return true;
}

// Sends the plan's levels to the bound target.
void SendLevels(GLenum target, const ZuGLUploadPlan& plan) {
    ZuGLPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (plan.paletted) {
        ZuGLCompressedTexImage2D(target, 0, plan.glFormat, plan.level0.width, plan.level0.height, 0,
                                 static_cast<GLsizei>(plan.blockBytes), plan.block);
        return;
    }
    // Our direct formats already hold their bytes in GL's order (red first), so RGBA data
    // needs no reordering around the upload.
    uint32_t w = plan.level0.width, h = plan.level0.height;
    const uint8_t* p = plan.chain;
    for (uint32_t level = 0; level < plan.levelCount; ++level) {
        uint32_t lw = w >> level ? w >> level : 1, lh = h >> level ? h >> level : 1;
        const void* texels = level == 0 ? plan.level0.texels : p;
        if (level >= plan.firstLevel) ApplyLevel0(target, plan, level - plan.firstLevel, lw, lh, texels);
        if (level > 0) p += plan.level0.GetMipBytes(level);
    }
}

// An image to the bound target: the format GL received, or 0. The texture's own image may
// wait for its first draw (below) instead of being converted now.
int32_t UploadImage(CZuTexture* t, const CZuImage& image, GLenum target, bool mayWait = false) {
    if (ZuImageFormatIsCompressed(image.format)) {
        const auto* block = static_cast<const uint8_t*>(image.texels);
        uint32_t bytes = block ? image.GetDataSize() : 0;
        uint8_t* made = ZuGxAtitcBlock(image, &bytes);
        const bool taken = UploadBlock(t, target, image.format, made ? made : block, bytes);
        zu::free(made);
        if (!taken) return 0;
        StoreSizeShifts(t, image.width, image.height);
        return image.format;
    }
    GLint maxSize = 0;
    ZuGLGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    GLUploadChoice choice;
    if (!ChooseGLUpload(t, image, maxSize, &choice)) return 0;
    if (mayWait && WaitForFirstDraw(t, image, choice)) return choice.format;
    ZuGLUploadPlan plan;
    if (!BuildGLUpload(t, image, choice, &plan, true, true)) {
        ZuGxReleaseGLUpload(&plan);
        return 0;
    }
    SendLevels(target, plan);
    StoreSizeShifts(t, plan.level0.width >> plan.firstLevel, plan.level0.height >> plan.firstLevel);
    ZuGxReleaseGLUpload(&plan);
    return choice.format;
}

// A cube map on GL ES 2 and up; GL ES 1 takes the stacked faces as one 2D texture (the
// first face alone when compressed).
int32_t UploadCube(CZuTexture* t) {
    t->SetClamping(true);
    const CZuImage& im = t->image;
    bool compressed = ZuImageFormatIsCompressed(im.format);
    const uint8_t* block = nullptr;
    uint32_t bytes = 0;
    if (BackEndKind() != 3) {
        t->flags &= ~kTexCubeMap;
        ZuGLBindTexture(GL_TEXTURE_2D, t->glName);
        if (!compressed) return UploadImage(t, im, GL_TEXTURE_2D);
        if (!ZuGxCubeFaceBlock(im, 0, &block, &bytes) || !UploadBlock(t, GL_TEXTURE_2D, COMPRESSED, block, bytes))
            return 0;
        return im.format;
    }
    ZuGLBindTexture(GL_TEXTURE_CUBE_MAP, t->glName);
    // Direct faces go without a chain; mipmap filters would leave the cube incomplete.
    if (!compressed) t->flags |= kTexNoMipmaps;
    int32_t format = im.format;
    for (uint32_t k = 0; k < kZuCubeFaces; ++k) {
        GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + k;
        if (compressed) {
            if (!ZuGxCubeFaceBlock(im, k, &block, &bytes) || !UploadBlock(t, target, COMPRESSED, block, bytes))
                format = 0;
            continue;
        }
        CZuImage face;
        face.ShareData(im);
        face.height = uint16_t(im.height / kZuCubeFaces);
        face.texels = static_cast<uint8_t*>(im.texels) + size_t(k) * face.height * im.pitch;
        int32_t got = UploadImage(t, face, target);
        if (!got) format = 0;
        else if (format) format = got;
    }
    return format;
}

void HwUpload(CZuTexture* t, CZuImage* work) {
    ZuGxGLDropWaitingUpload(t);
    ZuGLActiveTexture(GL_TEXTURE0);
    ZuGLBindTexture(GL_TEXTURE_2D, 0);
    if (t->glName == 0xffffffffu) ZuGLGenTextures(1, &t->glName);
    bool cube = t->flags & kTexCubeMap;
    if (!cube) ZuGLBindTexture(GL_TEXTURE_2D, t->glName);
    if (g_zuGx && g_zuGx->noTextureUpload) {
        if (!cube) UploadPlaceholder(t, work);
        return;
    }
    t->flags |= kTexGLName;
    if (ZuGxBuildDataPlaceTexture(t, work, false)) return;
    // A failed upload keeps the name and the uploaded flag, so it is not tried every frame.
    work->format = cube ? UploadCube(t) : UploadImage(t, t->image, GL_TEXTURE_2D, true);
    if (!work->format) return;
    t->flags |= kTexUploaded;  // the filter state is for uploaded textures
    t->ApplyFilterState();
    t->flags &= ~kTexUploaded;
}

}  // namespace

bool ZuGxPrepareGLUpload(CZuTexture* t, int32_t maxSize, ZuGLUploadPlan* plan) {
    return ZuGxPrepareGLUpload(t, t->image, maxSize, plan);
}

bool ZuGxPrepareGLUpload(CZuTexture* t, const CZuImage& image, int32_t maxSize, ZuGLUploadPlan* plan) {
    GLUploadChoice choice;
    return ChooseGLUpload(t, image, maxSize, &choice) && BuildGLUpload(t, image, choice, plan, true, true);
}

void ZuGxGLDropWaitingUpload(CZuTexture* t) {
    DeleteWaiting(static_cast<GLWaitingUpload*>(t->glWaiting));
    t->glWaiting = nullptr;
}

bool ZuGxGLUploadWaitsOnImage(const CZuTexture* t) {
    const auto* waiting = static_cast<const GLWaitingUpload*>(t->glWaiting);
    return waiting && waiting->borrowed;
}

bool ZuGxGLCompleteUpload(CZuTexture* t) {
    auto* waiting = static_cast<GLWaitingUpload*>(t->glWaiting);
    if (!waiting) return false;
    t->glWaiting = nullptr;
    // The converted levels are made in heap 6 too while it has room for them, so that the
    // texture's heap needs no more at the draw than the picture needed at its upload.
    const GLUploadChoice& c = waiting->choice;
    const size_t level0 = size_t(ZuImageComputePitch(c.format, c.width)) * c.height;
    const bool records = GLRecordsHaveRoom(c.mipmaps ? level0 / 3 * 4 + 64 : level0);
    {
        ZuGLUploadPlan plan;
        bool built;
        {
            std::optional<ZuGLHeapScope> scope;
            if (records) scope.emplace();
            built = BuildGLUpload(t, waiting->image, c, &plan, false, false);
        }
        if (built) {
            GLint alignment = 4;
            ZuGLGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
            ZuGLActiveTexture(GL_TEXTURE0);
            ZuGLBindTexture(GL_TEXTURE_2D, t->glName);
            SendLevels(GL_TEXTURE_2D, plan);
            ZuGLPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        }
        std::optional<ZuGLHeapScope> scope;
        if (records) scope.emplace();
        ZuGxReleaseGLUpload(&plan);
        plan.level0.FreeBuffers();
    }
    DeleteWaiting(waiting);
    return true;
}

void ZuGxReleaseGLUpload(ZuGLUploadPlan* plan) {
    if (plan->chainOnHeap) free(plan->chain);
    free(plan->block);
    plan->chain = plan->block = nullptr;
    plan->chainOnHeap = false;
}

bool ZuGxGLChangeLevel0(CZuTexture* t, const void* texels, int32_t format) {
    const GLFormatRow* row = GLRow(format);
    uint32_t w = t->image.width, h = t->image.height;
    if (!row || row->paletteEntries || t->mipmaps || !(t->flags & kTexNoMipmaps) || Pow2(w) != w || Pow2(h) != h ||
        t->hwFormat != format || !(t->flags & kTexGLName))
        return false;
    ZuGLBindTexture(GL_TEXTURE_2D, t->glName);
    ZuGLPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ZuGLTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(row->glFormat), static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                   0, row->glFormat, row->glType, texels);
    return true;
}

void CZuTexture::ApplyFilterState(bool force) {
    if (!force && (!(ZuGxModeFlags() & kZuGxCapHwRaster) || !IsUploaded())) return;
    GLenum target = (flags & kTexCubeMap) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    ZuGLBindTexture(target, glName);
    if (BackEndKind() == 2 && ZuGLVersion() > 0x100) ZuGLTexParameteri(target, GL_GENERATE_MIPMAP, GL_FALSE);
    bool filter = !(flags & kTexNoFiltering), mip = !(flags & kTexNoMipmaps);
    bool trilinear = ZuGxModeFlags() & kZuGxModeTrilinear;
    GLint min = filter ? (mip ? (trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST) : GL_LINEAR)
                       : (mip ? (trilinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : GL_NEAREST);
    ZuGLTexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
    ZuGLTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter ? GL_LINEAR : GL_NEAREST);
}

bool ZuGxGLFormatOf(int32_t format, uint32_t* glFormat, uint32_t* glType) {
    const GLFormatRow* row = GLRow(format);
    if (!row || row->paletteEntries) return false;
    *glFormat = row->glFormat;
    *glType = row->glType;
    return true;
}

bool ZuGxGLCreateStorage(CZuTexture* t) {
    ZuGxGLCompleteUpload(t);
    uint32_t glFormat = 0, glType = 0;
    if (!(t->flags & kTexHardware) || !ZuGxGLFormatOf(t->image.format, &glFormat, &glType)) return false;
    if (t->glName == 0xffffffffu) ZuGLGenTextures(1, &t->glName);
    t->flags |= kTexGLName;
    ZuGLBindTexture(GL_TEXTURE_2D, t->glName);
    ZuGLTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat), t->image.width, t->image.height, 0, glFormat,
                   glType, nullptr);
    t->sizeShift[0] = SizeShift(t->image.width ? t->image.width : 1);
    t->sizeShift[1] = SizeShift(t->image.height ? t->image.height : 1);
    t->hwFormat = static_cast<uint8_t>(t->image.format);
    t->ApplyFilterState(true);
    return true;
}

void ZuGxInstallGLTextureHooks() { g_zuTexHwHooks = {&HwCreate, &HwUpload, &HwDestroy}; }

}  // namespace zu
