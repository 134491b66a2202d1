// libFuzzer target: any text fed to the ekv parser must load without a crash or a hang.
#include <cstddef>
#include <cstdint>

#include "launcher/core/config/config.h"
#include "launcher/core/threads/thread_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        k7q::ThreadRecordCreate();
        return true;
    }();
    (void)ready;
    k7q::ConfigDeviceStart();
    k7q::ConfigParseText(reinterpret_cast<const char*>(data), size, "fuzz");
    char value[k7q::kConfigValueBufferSize];
    k7q::k7qConfigGetString("K7Q", "SysStackSize", value);
    k7q::ConfigDeviceStop();
    return 0;
}
