// libFuzzer target: any bytes read as a stored property set must fail or load without a
// crash, a leak or a read past a buffer; a set that loads is resolved, searched and
// written back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/core/resources/res_group.h"
#include "engine/core/util/file_search.h"
#include "engine/ui/property/property.h"
#include "engine/ui/property/ui_property_types.h"
#include "tests/support/engine_host.h"

namespace {
std::string g_dir;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        char pattern[] = "/tmp/zu_property_fuzz_XXXXXX";
        if (!mkdtemp(pattern)) return false;
        g_dir = pattern;
        if (!zu::test::EngineHostStart(g_dir, g_dir, "[K7Q]\nMemSize=67108864\n")) return false;
        zu::ZuUtilInit();
        zu::ZuResManagerInit();
        zu::ZuPropertyInit();
        zu::ZuUIRegisterPropertyTypes();
        return true;
    }();
    if (!ready) return 0;
    std::ofstream(g_dir + "/f.bin", std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    auto* set = new zu::CZuPropertySet();
    zu::ZuSerialiseOpen("rom://f.bin", 1);
    set->Serialise();
    bool ok = !zu::ZuSerialiseFailed();
    zu::ZuSerialiseClose();
    if (ok) {
        set->Resolve();
        set->FindProperty(zu::ZuStringHash("caption"), true);
        zu::ZuSerialiseOpen("ram://w.bin", 2);
        set->Serialise();
        zu::ZuSerialiseClose();
    }
    delete set;
    return 0;
}
