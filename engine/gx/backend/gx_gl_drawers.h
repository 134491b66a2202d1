// The GL back end's state shared with its two list drawers, and the drawers themselves:
// the fixed-function one on GL ES 1.x (kind 2) and the programmable one on GL ES 2.0 or later
// (kind 3).
#pragma once

#include <cstdint>

#include "engine/gx/backend/gx_gl_fixed_common.h"
#include "engine/gx/stream/gx_stream.h"

namespace zu {

class CZuMaterial;
class CZuTexture;

using ZuGxTexParamFn = void (*)(uint32_t target, uint32_t pname, int32_t value);

struct ZuGxGLBackEnd {
    ZuGxTexParamFn texParameter;  // fixed-point form on GL ES 1.x
    int32_t mipmapOffset;
    CZuTexture* stageTexture[4];  // the texture last bound per stage; kZuGxGLStageInvalid at flush start
    ZuGxTexMatrix texMatrix[2];
    bool depthWrite;       // 1 while the opaque, alpha-tested and blended lists draw
    bool depthKnownClear;  // the depth buffer is known clear since the last present
    bool viewportChanged;  // a full-surface batch replaced the context viewport
    int32_t defaultFramebuffer;
    int32_t textureStages;
    int32_t maxVertexAttribs;  // kind 3
    uint32_t pendingClear;     // bit 0 colour, bit 1 depth, done at the next flush
};
extern ZuGxGLBackEnd g_zuGxGL;
inline CZuTexture* const kZuGxGLStageInvalid = reinterpret_cast<CZuTexture*>(~uintptr_t{0});

// Start-up and shut-down of the hardware rasteriser; ZuGxGLInit runs once GL is up.
void ZuGxGLInit();
// The GL state the start-up sets, sent again after the context was re-created.
void ZuGxGLSendInitialState();
void ZuGxGLTerminate();

// The back end's dispatch entries: clear, present, set material, spare (no-op) and the two flushes.
void ZuGxClearHW(uint32_t flags);
void ZuGxSwapHW();
void ZuGxSetMaterialHW(CZuMaterial* material);
void ZuGxSpareHW(CZuMaterial* material);
void ZuGxFlushHW();
// The table handed to the graphics context for the hardware rasteriser.
const ZuGxHookFn* ZuGxGLComponent();

// True when a texture is bound to the stage; filtered by the stage cache.
bool ZuGxGLBindStageTexture(int32_t stage, CZuMaterial* material, CZuTexture* texture);
// The DOT3 swap of a material's first two texture slots applies.
bool ZuGxGLDot3Swap(const CZuMaterial& material);

// Draw every batch of one list, head to tail.
void ZuGxGLDrawListFixed(ZuGxListNode* head);
void ZuGxGLDrawListProg(ZuGxListNode* head);

// Programmable side: shader environment and caches at start-up (kind 3), their tear-down,
// and the attribute binding cache emptied at the start of each flush.
void ZuGxGLShaderInit();
void ZuGxGLShaderTerminate();
void ZuGxGLResetAttribCache();

}  // namespace zu
