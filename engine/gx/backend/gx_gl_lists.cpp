// Filing batches into the GL back end's draw lists.
#include "engine/gx/backend/gx_gl_lists.h"

#include <cstdlib>
#include <initializer_list>

#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"

namespace zu {

namespace {

// Sorts submitted batches into circular, doubly linked lists held in the context. ZuGxGLAddBatch
// picks a list and a sort mode from the batch and its material, records the material as used, and
// File links the batch in at the right place. ZuGxGLCreateLists sets up the slot arrays and the
// modes, while ZuGxGLResetLists gives the lists their empty form, so both must run before batches
// are added. The used list is what lets the reset find the materials whose marks and links need
// clearing.
ZuGxGLLists& L() { return g_zuGx->gl; }

// An empty list is a head linked to itself, so inserting and removing need no null checks.
void MakeEmpty(ZuGxListNode& head) { head.prev = head.next = &head; }

void InsertAfter(ZuGxListNode* at, ZuGxListNode* node) {
    node->prev = at;
    node->next = at->next;
    // The old successor must be relinked before at->next is overwritten. Passing head.prev appends
    // to the list and passing the head itself prepends.
    at->next->prev = node;
    at->next = node;
}

ZuGxListNode* NewHeads(int32_t count) {
    if (count <= 0) return nullptr;
    auto* heads = static_cast<ZuGxListNode*>(zu::calloc(size_t(count), sizeof(ZuGxListNode)));
    if (heads)
        for (int32_t i = 0; i < count; ++i) MakeEmpty(heads[i]);
    return heads;
}

// The cast relies on the list node being the first member of ZuGxBatch.
float DepthKey(const ZuGxListNode* n) { return reinterpret_cast<const ZuGxBatch*>(n)->drawMatrix[11]; }

// The used-materials record; false without room for it.
bool MarkUsed(CZuMaterial* m) {
    // The flag keeps a material to one record between resets, however many batches use it.
    if (m->flags & kMatDrawn) return true;
    auto* rec = static_cast<ZuGxGLUsedMaterial*>(ZuGxFrameAlloc(sizeof(ZuGxGLUsedMaterial)));
    if (!rec) return false;
    rec->material = m;
    InsertAfter(L().used.prev, &rec->node);
    m->flags |= kMatDrawn;
    return true;
}

void File(ZuGxListNode& head, ZuGxListNode* node, uint8_t mode, CZuMaterial* m, int32_t kind) {
    switch (mode) {
    case kZuGxSortAppend: InsertAfter(head.prev, node); return;
    case kZuGxSortFront: InsertAfter(&head, node); return;
    case kZuGxSortGroup:
    case kZuGxSortGroup | kZuGxSortFront: {
        // Keeps batches of one material together: A1, B1, A2 is stored as A1, A2, B1. The front
        // variant leaves the link on the first batch, so later ones go directly behind it, newest
        // first.
        void*& last = m->frameLinks[kind];
        if (last) {
            InsertAfter(static_cast<ZuGxListNode*>(last), node);
            if (mode == kZuGxSortGroup) last = node;
            return;
        }
        InsertAfter(mode == kZuGxSortGroup ? head.prev : &head, node);
        last = node;
        return;
    }
    case kZuGxSortDepth:
    case kZuGxSortDepth | kZuGxSortFront: {
        const float key = DepthKey(node);
        const bool fifo = g_zuGx->modeFlags & kZuGxModePriorityFIFO;
        ZuGxListNode* at = head.next;
        for (; at != &head; at = at->next) {
            const float k = DepthKey(at);
            // The plain mode keeps keys descending, so 20 goes between 30 and 10; the front
            // variant keeps them ascending. Equal keys stay in submission order, except in the
            // plain mode without FIFO, where the newer batch goes first.
            if (mode == kZuGxSortDepth ? (k < key || (!fifo && k == key)) : k > key) break;
        }
        // If no entry stopped the loop, at is the head and this appends.
        InsertAfter(at->prev, node);
        return;
    }
    default: return;
    }
}

}  // namespace

// A null next covers a zeroed head that has not been through a reset.
bool ZuGxGLListEmpty(const ZuGxListNode& head) { return !head.next || head.next == &head; }

bool ZuGxGLImplicitAlphaTest(const CZuMaterial& m) {
    return m.GetAlphaBlend() == 5 && m.textures[0] && (m.textures[0]->flags & kTexTranslucent);
}

void ZuGxGLCreateLists() {
    ZuGxGLLists& l = L();
    ZuGxGLFreeLists();
    l.front = NewHeads(g_zuGx->numSlotsFront);
    l.back = NewHeads(g_zuGx->numSlotsBack);
    // A failed allocation leaves a count of 0, so the range checks in ZuGxGLAddBatch turn those
    // slots away.
    l.frontCount = l.front ? g_zuGx->numSlotsFront : 0;
    l.backCount = l.back ? g_zuGx->numSlotsBack : 0;
    l.sortOpaque = l.sortBlended = l.sortScreen = kZuGxSortAppend;
    l.sortForced = kZuGxSortNone;
}

void ZuGxGLFreeLists() {
    ZuGxGLLists& l = L();
    zu::free(l.front);
    zu::free(l.back);
    l.front = l.back = nullptr;
    l.frontCount = l.backCount = 0;
}

void ZuGxGLResetLists() {
    ZuGxGLLists& l = L();
    // This walk has to come before the heads are emptied, since it is the way to the materials. A
    // frame link left behind would make group sorting insert after a batch of the finished frame.
    if (l.used.next)
        for (ZuGxListNode* n = l.used.next; n != &l.used; n = n->next) {
            CZuMaterial* m = reinterpret_cast<ZuGxGLUsedMaterial*>(n)->material;
            m->flags &= ~kMatDrawn;
            for (void*& link : m->frameLinks) link = nullptr;
        }
    for (ZuGxListNode* head : {&l.opaque, &l.alphaTested, &l.blended, &l.used}) MakeEmpty(*head);
    for (int32_t i = 0; i < l.frontCount; ++i) MakeEmpty(l.front[i]);
    for (int32_t i = 0; i < l.backCount; ++i) MakeEmpty(l.back[i]);
}

void ZuGxGLForgetMaterial(CZuMaterial* material) {
    if (!g_zuGx || ZuGxGLListEmpty(L().used)) return;
    ZuGxListNode& head = L().used;
    for (ZuGxListNode* n = head.next; n != &head; n = n->next)
        if (reinterpret_cast<ZuGxGLUsedMaterial*>(n)->material == material) {
            // Unlinks the record so that the next reset does not write to a material that is gone.
            n->prev->next = n->next;
            n->next->prev = n->prev;
            return;
        }
}

void ZuGxGLAddBatch(ZuGxBatch* batch) {
    ZuGxGLLists& l = L();
    CZuMaterial* m = batch->material;
    if (m->textures[1] && !batch->streams[kZuGxBatchUV1]) {
        batch->streams[kZuGxBatchUV1] = batch->streams[kZuGxBatchUV0];
        // Stage 1 borrows the first UV stream, so its flag bit is copied too: 0x40 becomes 0xC0,
        // and both streams are read as the same kind of buffer.
        batch->streamFlags = (batch->streamFlags & ~0x80u) | ((batch->streamFlags & 0x40u) << 1);
    }
    ZuGxListNode* head;
    uint8_t mode;
    int32_t kind;
    if (batch->kind == kZuGxScreenSpace) {
        const int32_t slot = batch->screenSlot;
        // A slot outside both arrays has no list to go to.
        if (slot >= 0 && slot < l.frontCount) head = &l.front[slot];
        else if (slot < 0 && slot >= -l.backCount) head = &l.back[l.backCount + slot];
        else return;
        mode = l.sortScreen, kind = kZuGxGLScreenKind;
    } else if ((m->GetAlphaBlend() != 0 && m->GetAlphaBlend() != 5) || m->GetEffectPreset() == 5) {
        head = &l.blended, mode = l.sortBlended, kind = kZuGxGLBlendedKind;
    } else {
        head = ZuGxGLImplicitAlphaTest(*m) && (g_zuGx->quirks & kZuGxTBDR) ? &l.alphaTested : &l.opaque;
        mode = l.sortOpaque, kind = kZuGxGLOpaqueKind;
    }
    // A forced mode sends every batch that got this far to the opaque list, screen-space ones
    // included, while kind still chooses the material's group link.
    if (l.sortForced != kZuGxSortNone) head = &l.opaque, mode = l.sortForced;
    // Must come before filing: group sorting stores a link in the material, and only materials on
    // the used list have their links cleared at the reset.
    if (!MarkUsed(m)) {
        ZuGxReportDroppedDraw();
        return;
    }
    File(*head, &batch->header, mode, m, kind);
}

}  // namespace zu
