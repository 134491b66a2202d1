/*
 * Keeps a signal's connections well typed and removes them again, also through nested signals.
 * Connect compares argument counts and type hashes, and Invoke relies on that check when it casts
 * each stored delegate without a test of its own.
 */
#include "engine/ui/signal/signal.h"

#include <cstdlib>

#include "engine/ui/property/property_values.h"

namespace zu {

void* IDelegateQuery::operator new(size_t size) {
    CZuUIElementBucketScope scope;
    return malloc(size);
}
void IDelegateQuery::operator delete(void* p) { free(p); }

// The cache compares addresses, not text. Slots fill from the front, so the first null name ends
// the search; once all eight are taken, a further name is hashed on each call.
uint32_t ZuDelegateArgHash(const char* name) {
    // Few names exist: the first call of each computes its hash.
    static const char* names[8];
    static uint32_t hashes[8];
    for (int i = 0; i < 8; ++i) {
        if (names[i] == name) return hashes[i];
        if (!names[i]) {
            hashes[i] = ZuStringHash(name);
            names[i] = name;
            return hashes[i];
        }
    }
    return ZuStringHash(name);
}

bool ZuUISignalConnections::Connect(const IDelegateQuery& self, IDelegateQuery* d) {
    // A signal connected to itself would call itself for ever.
    if (!d || d == &self) return false;
    int32_t n = self.GetNumArgs();
    if (d->GetNumArgs() != n) return false;
    for (int32_t i = 0; i < n; ++i)
        if (d->GetArgTypeHash(i) != self.GetArgTypeHash(i)) return false;
    CZuUIElementBucketScope scope;
    // Duplicates are accepted: a delegate connected twice is called twice, and Disconnect removes
    // both entries.
    return list_.PushBack(d) != uint32_t(-1);
}

bool ZuUISignalConnections::Disconnect(IDelegateQuery* d) {
    bool any = false;
    while (list_.RemoveValue(d)) any = true;
    return any;
}

template <typename Own, typename Descend>
bool ZuUISignalConnections::RemoveMatching(Own own, Descend descend) {
    bool any = false;
    for (uint32_t i = 0; i < list_.Size();) {
        if (own(list_[i])) {
            list_.Erase(i, i + 1);
            any = true;
            continue;
        }
        // The call stands before the "or" so that it runs even when any is already true; the other
        // way round, later nested signals would be skipped.
        any = descend(list_[i++]) || any;
    }
    return any;
}

bool ZuUISignalConnections::DisconnectTarget(const void* target) {
    return RemoveMatching([target](IDelegateQuery* d) { return d->GetTarget() == target; },
                          [target](IDelegateQuery* d) { return d->DisconnectTarget(target); });
}

bool ZuUISignalConnections::DisconnectHandler(uint32_t h) {
    return RemoveMatching([h](IDelegateQuery* d) { return d->GetHandlerNameHash() == h; },
                          [h](IDelegateQuery* d) { return d->DisconnectHandler(h); });
}

}  // namespace zu
