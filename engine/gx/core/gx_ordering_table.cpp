/*
 * Carves one allocation into a record buffer followed by a contiguous run of buckets, and keeps a
 * selection in the shared graphics context that says which buckets and slot records are in use.
 * Allocation and reset both work by selecting a region and then clearing whatever is selected, so
 * each clear depends on the select call just before it. Both finish with the ordering table
 * selected.
 */
#include "engine/gx/core/gx_ordering_table.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_context.h"

namespace zu {
namespace {

constexpr uint32_t kHighWaterMargin = 4096;

void Select(ZuGxOTBucket* buckets, int32_t count, ZuGxSlotRecord* slots0, int32_t count0, ZuGxSlotRecord* slots1,
            int32_t count1) {
    if (!g_zuGx) return;
    g_zuGx->ot.current = ZuGxOTSelection{buckets, count, {slots0, slots1}, {count0, count1}};
}

// A null array is accepted because selecting the ordering table alone passes no slot arrays.
void ResetSlots(ZuGxSlotRecord* slots, int32_t count) {
    for (int32_t i = 0; slots && i < count; ++i) slots[i] = ZuGxSlotRecord{-1, 0, 0, 0};
}

}  // namespace

bool ZuGxAllocOrderingTables(uint32_t recordWords, int32_t tableSize, int32_t frontSlots, int32_t backSlots) {
    if (!g_zuGx) return false;
    // The earlier tables go before the sizes are checked, so a refused request leaves none at all.
    ZuGxFreeOrderingTables();
    if (tableSize < 0 || frontSlots < 0 || backSlots < 0) return false;
    // Buckets start on a pointer boundary after the record buffer.
    uint64_t recordBytes = (uint64_t(recordWords) * 4 + alignof(ZuGxOTBucket) - 1) & ~uint64_t(alignof(ZuGxOTBucket) - 1);
    // The sums are 64-bit so that large counts cannot wrap before the limit test. With 8-byte
    // buckets, 3 record words give 12 bytes, rounded up to 16.
    uint64_t buckets = uint64_t(tableSize) + uint64_t(frontSlots) + uint64_t(backSlots);
    uint64_t bytes = recordBytes + buckets * sizeof(ZuGxOTBucket);
    if (recordBytes > 0x7fffffffu || bytes > 0x7fffffffu || buckets == 0) return false;
    ZuGxOrderingTables& t = g_zuGx->ot;
    t.block = static_cast<uint8_t*>(zu::malloc(size_t(bytes)));
    // One spare record each, so that no count asks for zero bytes.
    t.frontSlots = static_cast<ZuGxSlotRecord*>(zu::calloc(size_t(frontSlots) + 1, sizeof(ZuGxSlotRecord)));
    t.backSlots = static_cast<ZuGxSlotRecord*>(zu::calloc(size_t(backSlots) + 1, sizeof(ZuGxSlotRecord)));
    if (!t.block || !t.frontSlots || !t.backSlots) {
        ZuGxFreeOrderingTables();
        return false;
    }
    t.records = t.recordCursor = t.block;
    t.recordBytes = uint32_t(recordBytes);
    // A record buffer of 4096 bytes or less gets its high-water mark at its very start.
    t.highWater = t.records + (recordBytes > kHighWaterMargin ? recordBytes - kHighWaterMargin : 0);
    t.front = reinterpret_cast<ZuGxOTBucket*>(t.block + recordBytes);
    // The three regions must stay adjacent in this order, because ZuGxSelectWholeOT treats them as
    // one array starting at front.
    t.table = t.front + frontSlots;
    t.back = t.table + tableSize;
    t.frontCount = frontSlots;
    t.tableCount = tableSize;
    t.backCount = backSlots;
    // The block comes from malloc with undefined contents, so each region is selected and cleared
    // in turn.
    ZuGxSelectBackSlots();
    ZuGxClearOTSelection();
    ZuGxSelectOT();
    ZuGxClearOTSelection();
    ZuGxSelectFrontSlots();
    ZuGxClearOTSelection();
    // Records sorted before the first frame reset go by depth, as after every reset.
    ZuGxSelectOT();
    return true;
}

void ZuGxFreeOrderingTables() {
    if (!g_zuGx) return;
    ZuGxOrderingTables& t = g_zuGx->ot;
    zu::free(t.block);
    zu::free(t.frontSlots);
    zu::free(t.backSlots);
    // This also resets the current selection, which would otherwise still point into the freed
    // block.
    t = ZuGxOrderingTables{};
}

void ZuGxSelectBackSlots() {
    if (g_zuGx) Select(g_zuGx->ot.back, g_zuGx->ot.backCount, g_zuGx->ot.backSlots, g_zuGx->ot.backCount, nullptr, 0);
}

void ZuGxSelectFrontSlots() {
    if (g_zuGx)
        Select(g_zuGx->ot.front, g_zuGx->ot.frontCount, g_zuGx->ot.frontSlots, g_zuGx->ot.frontCount, nullptr, 0);
}

void ZuGxSelectOT() {
    if (g_zuGx) Select(g_zuGx->ot.table, g_zuGx->ot.tableCount, nullptr, 0, nullptr, 0);
}

void ZuGxSelectWholeOT() {
    if (!g_zuGx) return;
    const ZuGxOrderingTables& t = g_zuGx->ot;
    Select(t.front, t.frontCount + t.tableCount + t.backCount, t.frontSlots, t.frontCount, t.backSlots, t.backCount);
}

void ZuGxClearOT(ZuGxOTBucket* buckets, int32_t count) {
    for (int32_t i = 0; buckets && i < count; ++i) buckets[i] = kZuGxOTEmpty;
}

void ZuGxClearOTSelection() {
    if (!g_zuGx) return;
    const ZuGxOTSelection& s = g_zuGx->ot.current;
    ZuGxClearOT(s.buckets, s.count);
    for (int32_t i = 0; i < 2; ++i) ResetSlots(s.slots[i], s.slotCount[i]);
}

void ZuGxResetOrderingTables() {
    if (!g_zuGx || !g_zuGx->ot.block) return;
    // Rewinding lets new records overwrite old ones, so the buckets that hold their addresses have
    // to be emptied before anything is sorted again.
    g_zuGx->ot.recordCursor = g_zuGx->ot.records;
    ZuGxSelectWholeOT();
    ZuGxClearOTSelection();
    ZuGxSelectOT();
}

}  // namespace zu
