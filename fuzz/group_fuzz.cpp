// libFuzzer target: any bytes loaded as a group file must fail or load without a crash, a
// leak or a read past a buffer, and leave no group behind once destroyed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/core/resources/res_group.h"
#include "engine/core/util/file_search.h"
#include "tests/support/engine_host.h"

namespace {

// A resource with a name reference and a bounded text, like the engine's own classes.
class FuzzRes : public zu::CZuResource {
public:
    const char* GetClassName() const override { return "CZuTestRes"; }
    void Serialise() override {
        CZuResource::Serialise();
        zu::ZuSerialiseUInt32(&value);
        zu::ZuSerialiseManagedHash(reinterpret_cast<zu::CZuManaged**>(&ref));
        zu::ZuSerialiseString(text, sizeof(text));
    }
    void Resolve() override { zu::ZuResManagerResolveHash(&ref, "CZuTestRes", 0); }
    uint32_t value = 0;
    zu::CZuResource* ref = nullptr;
    char text[32] = {};
};

std::string g_rom;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        char pattern[] = "/tmp/zu_group_fuzz_XXXXXX";
        if (!mkdtemp(pattern)) return false;
        g_rom = pattern;
        if (!zu::test::EngineHostStart(g_rom, g_rom, "[K7Q]\nMemSize=67108864\n")) return false;
        zu::ZuUtilInit();
        return true;
    }();
    if (!ready) return 0;
    std::ofstream(g_rom + "/f.bin", std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    zu::ZuResManagerInit();
    zu::ZuClassFactoryAddType<FuzzRes>("CZuTestRes");
    zu::CZuResManager* m = zu::ZuResManager();
    if (zu::CZuResGroup* g = m->LoadGroup("rom://f", false)) {
        g->GetResNamed("m", "CZuTestRes", 0);
        g->GetResNamed("a", nullptr, 0);
    }
    zu::ZuClassFactoryRemove(zu::ZuStringHash("CZuTestRes"));
    zu::ZuResManagerTerminate();
    return 0;
}
