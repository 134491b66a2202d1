// A small key-value table that the platform keeps outside the game's files, read and written
// whole as one UTF-8 blob "key=value;key=value" through the shared-properties extension.
// Neither ";" nor "=" is escaped, so keys and values must not hold them.
#pragma once

#include "framework/ostrel/src/common/util/hashtable.h"

namespace qmt::util {

class SharedProperties {
public:
    // Null when there is no table: a missing extension, a size outside 1..1048575, a failed
    // read or a blob that does not decode. Callers pass a null store (the default store).
    static DHashtablePtr load(const char* store);
    // DIllegalArgumentException for a null table.
    static void save(const char* store, const DHashtablePtr& table);
};

}  // namespace qmt::util
