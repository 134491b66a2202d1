// The software back end's ordering tables: one block that holds the frame's primitive-record
// buffer and, after it, three bucket regions (front draw-priority slots, the 3D ordering
// table, back slots); a slot record per front and back slot; and the selection that
// records are sorted into. The software pipeline sizes and allocates it at start-up; the
// frame reset empties it.
#pragma once

#include <cstdint>

namespace zu {

// A bucket holds kZuGxOTEmpty or the address of its newest record, so buckets are pointer-
// sized here (the records' link words likewise).
using ZuGxOTBucket = uintptr_t;
inline constexpr ZuGxOTBucket kZuGxOTEmpty = 0xFFFFFF;

// The first and last clip rectangle a draw-priority slot used: x | y << 16 and
// width | height << 16. firstXY is -1 while the slot is unused.
struct ZuGxSlotRecord {
    int32_t firstXY, firstWH, lastXY, lastWH;
};
static_assert(sizeof(ZuGxSlotRecord) == 16);

// Buckets and slot records that records go into now; the whole table has both slot arrays.
struct ZuGxOTSelection {
    ZuGxOTBucket* buckets;
    int32_t count;
    ZuGxSlotRecord* slots[2];
    int32_t slotCount[2];
};

struct ZuGxOrderingTables {
    uint8_t* block;  // null until allocated
    uint8_t* records;
    uint32_t recordBytes;
    uint8_t* recordCursor;
    uint8_t* highWater;  // 4096 bytes before the record buffer's end
    ZuGxOTBucket *front, *table, *back;
    int32_t frontCount, tableCount, backCount;
    ZuGxSlotRecord *frontSlots, *backSlots;
    ZuGxOTSelection current;
};

// Allocates the block for a record buffer of recordWords 32-bit words, an ordering table
// of tableSize buckets and the two slot counts, replacing an earlier one; clears all three
// regions and selects the ordering table. False (and no block) when a size is negative,
// too large, or the memory is not there.
bool ZuGxAllocOrderingTables(uint32_t recordWords, int32_t tableSize, int32_t frontSlots, int32_t backSlots);
void ZuGxFreeOrderingTables();

void ZuGxSelectBackSlots();
void ZuGxSelectFrontSlots();
void ZuGxSelectOT();
// Front slots, 3D table and back slots as one run of buckets, in that order.
void ZuGxSelectWholeOT();

// Every bucket becomes empty.
void ZuGxClearOT(ZuGxOTBucket* buckets, int32_t count);
// Empties the current selection's buckets and marks its slots unused.
void ZuGxClearOTSelection();
// The frame reset's part: record cursor to the start, all regions and slots emptied, the
// ordering table selected.
void ZuGxResetOrderingTables();

}  // namespace zu
