// The shared-properties extension: nothing is stored on this platform, so reads find nothing.
#include "extensions/common/ext_module.h"

namespace k8q {
namespace {

int32_t Read(void*, int32_t) { return 1; }
void Write(const void*, int32_t) {}
int32_t GetSize() { return -1; }
int Init() { return 0; }
void Terminate() {}

int Register() {
    void* const table[] = {reinterpret_cast<void*>(&Read), reinterpret_cast<void*>(&Write),
                           reinterpret_cast<void*>(&GetSize)};
    return ExtRegister("k8qSharedProperties", table, 3, &Init, &Terminate);
}

}  // namespace

const ExtModule kExtModule{g_extCommonNames, kExtApiCount, &Register};

}  // namespace k8q
