// The property system started over the resource manager, with the UI's value types, and
// helpers that write an object's stored form to bytes and read it back.
#pragma once

#include <string>

#include "engine/core/util/file_search.h"
#include "engine/ui/property/property.h"
#include "engine/ui/property/ui_property_types.h"
#include "tests/engine/core/engine_fixture.h"

namespace zu::test {

class PropertyTest : public ResTest {
protected:
    void SetUp() override {
        ResTest::SetUp();
        // The resource manager writes under its build-style folder; these bytes go to ram://.
        ZuFileSetWriteFolder(nullptr);
        ZuPropertyInit();
        ZuUIRegisterPropertyTypes();
    }
    void TearDown() override {
        ZuPropertyTerminate();
        ResTest::TearDown();
    }
    // The stored form of m, written with the given binary version (0: current).
    std::string Write(CZuManaged* m, uint32_t version = 0) {
        ZuSerialiseOpen("ram://s.bin", 2);
        ZuSerialiseSetVersion(version);
        m->Serialise();
        ZuSerialiseSetVersion(0);
        ZuSerialiseClose();
        return Get(base_ / "ram" / "s.bin");
    }
    // Reads m from bytes; false when the read failed or left bytes over.
    bool Read(CZuManaged* m, const std::string& bytes, uint32_t version = 0) {
        Put(base_ / "rom" / "r.bin", bytes);
        ZuSerialiseOpen("rom://r.bin", 1);
        ZuSerialiseSetVersion(version);
        m->Serialise();
        bool ok = !ZuSerialiseFailed() && ZuSerialiseTell() == int64_t(bytes.size());
        ZuSerialiseSetVersion(0);
        ZuSerialiseClose();
        return ok;
    }
    static void U32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
};

}  // namespace zu::test
