// The GL back end's draw lists: every batch is filed on submission into the opaque,
// alpha-tested or blended list or into a screen slot's list, by that list's sort mode,
// and drawn from them at the next flush.
#pragma once

#include <cstdint>

#include "engine/gx/stream/gx_stream.h"

namespace zu {

class CZuMaterial;

// The material's last-batch pointer per list kind (group-by-material sort modes).
enum ZuGxGLListKind : int32_t { kZuGxGLOpaqueKind = 0, kZuGxGLBlendedKind, kZuGxGLScreenKind };

// Sort modes; bit 7 selects the front variant.
enum ZuGxGLSortMode : uint8_t {
    kZuGxSortAppend = 0,
    kZuGxSortGroup = 1,
    kZuGxSortDepth = 2,
    kZuGxSortNone = 3,  // as the forced mode: nothing forced
    kZuGxSortFront = 0x80,
};

struct ZuGxGLLists {
    ZuGxListNode opaque, alphaTested, blended;
    ZuGxListNode* front;  // NumSlotsFront heads
    ZuGxListNode* back;   // NumSlotsBack heads; slot -1 is the last
    int32_t frontCount, backCount;
    ZuGxListNode used;  // one ZuGxGLUsedMaterial a material drawn in the frame
    uint8_t sortOpaque, sortBlended, sortScreen, sortForced;
};

struct ZuGxGLUsedMaterial {
    ZuGxListNode node;
    CZuMaterial* material;
};

// The slot-list arrays from NumSlotsFront and NumSlotsBack, and the default sort modes.
void ZuGxGLCreateLists();
void ZuGxGLFreeLists();
// Frame end: every list empty, the used marks and last-batch pointers of this frame cleared.
void ZuGxGLResetLists();
// A material going away while marked used leaves the used list.
void ZuGxGLForgetMaterial(CZuMaterial* material);

bool ZuGxGLListEmpty(const ZuGxListNode& head);
// Alpha-blend mode 5 over a stage 0 texture with alpha.
bool ZuGxGLImplicitAlphaTest(const CZuMaterial& material);

// Files a batch into its draw list; a batch with no list (a slot out of range, a mode
// outside the table, no room for the used-material record) is not drawn.
void ZuGxGLAddBatch(ZuGxBatch* batch);

// glViewport's rectangle (x, y, width, height) for the context's viewport, rotation and
// surface; y runs up unless a render surface is current.
void ZuGxGLViewportRect(int32_t out[4]);
void ZuGxGLSetViewport();

}  // namespace zu
