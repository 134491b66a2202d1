// The analytics extension: no tracker on this platform. Every call still goes through the
// launcher's OS thread, as a tracker's calls would, and answers false.
#include "extensions/common/ext_module.h"

namespace k8q {
namespace {

// Hashes the same name that Register passes, so GetError asks for this extension's own error;
// change both together.
const int32_t kId = ExtId("k8qGAnalytics");

// Takes twelve words and reads none of them, so this one function can stand behind every call
// below, whether it sends no words or four.
uintptr_t Nothing(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                  uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    return 0;
}
const void* const kNothing = reinterpret_cast<const void*>(&Nothing);

int32_t Reserved() { return 0; }
int32_t GetError() { return api::k7qEdkErrorGet(kId); }
void StartTracker(const char* trackingId, int32_t number) {
    ExtRunOnOS(kNothing, 2, reinterpret_cast<uintptr_t>(trackingId), static_cast<uintptr_t>(number));
}
void StopTracker() { ExtRunOnOS(kNothing, 0); }
bool Dispatch() { return ExtRunOnOS(kNothing, 0) != 0; }
bool One(uintptr_t a) { return ExtRunOnOS(kNothing, 1, a) != 0; }
bool Four(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) { return ExtRunOnOS(kNothing, 4, a, b, c, d) != 0; }
bool TrackView(const char* view) { return ExtRunOnOS(kNothing, 1, reinterpret_cast<uintptr_t>(view)) != 0; }

int Register() {
    // A function is known by its position here, so the order must stay.
    void* const table[] = {
        reinterpret_cast<void*>(&Reserved), reinterpret_cast<void*>(&GetError),
        reinterpret_cast<void*>(&StartTracker), reinterpret_cast<void*>(&StopTracker),
        reinterpret_cast<void*>(&Dispatch), reinterpret_cast<void*>(&One),
        reinterpret_cast<void*>(&Four), reinterpret_cast<void*>(&TrackView),
    };
    // The 8 must match the entries above, since ExtRegister turns it into a byte size: 64 with
    // 8-byte pointers. There is nothing to set up or take down.
    return ExtRegister("k8qGAnalytics", table, 8, nullptr, nullptr);
}

}  // namespace

const ExtModule kExtModule{g_extCommonNames, kExtApiCount, &Register};

}  // namespace k8q
