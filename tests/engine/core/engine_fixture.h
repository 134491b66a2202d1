// The engine core started over the launcher's table, with engine error texts captured and
// test resource classes that the group tests write with the group writer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/memory/mem_bucket.h"
#include "engine/core/objects/managed.h"
#include "engine/core/resources/res_group.h"
#include "engine/core/serial/serialise.h"
#include "engine/core/util/file_search.h"
#include "tests/engine/core/crt/crt_fixture.h"
#include "tools/groupbin/group_writer.h"

namespace zu::test {

// The static local of an inline function is one object for the whole program, so each source that
// includes this header sees the same list.
inline std::vector<std::string>& EngineErrors() {
    static std::vector<std::string> errors;
    return errors;
}

// A resource with a number, a reference to another resource by hash and a text.
class CZuTestRes : public CZuResource {
public:
    // Live counts the objects of this class and its subclass; ResTest checks at the end that it is
    // back at 0.
    CZuTestRes() { ++Live(); }
    ~CZuTestRes() override { --Live(); }
    const char* GetClassName() const override { return "CZuTestRes"; }
    // The order number, reference hash, text is the data format. TestRes writes the same order, so
    // change both together.
    void Serialise() override {
        CZuResource::Serialise();
        ZuSerialiseUInt32(&value);
        ZuSerialiseManagedHash(reinterpret_cast<CZuManaged**>(&ref));
        ZuSerialiseString(text, sizeof(text));
    }
    void Resolve() override {
        ++resolves;
        // Until this call ref holds the hash that Serialise read into it, not a pointer, and must
        // not be followed.
        ZuResManagerResolveHash(&ref, "CZuTestRes", 0);
    }
    void SetBuildScale(int32_t s) override { scale = s; }
    static int& Live() {
        static int live;
        return live;
    }

    uint32_t value = 0;
    CZuResource* ref = nullptr;
    char text[32] = {};
    int resolves = 0;
    int32_t scale = 4096;
};

// A subclass, so that lists can hold mixed classes.
class CZuTestResB : public CZuTestRes {
public:
    const char* GetClassName() const override { return "CZuTestResB"; }
};

// An empty ref is stored as hash 0. TestRes("a", 7) thus writes 7, then 0, then an empty text.
inline groupbin::Resource TestRes(const std::string& name, uint32_t value, const std::string& ref = "",
                                  const std::string& text = "", const char* cls = "CZuTestRes") {
    groupbin::Resource r{cls, name, {}, false};
    groupbin::PutU32(r.data, value);
    groupbin::PutU32(r.data, ref.empty() ? 0 : groupbin::Hash(ref));
    groupbin::PutString(r.data, text);
    return r;
}

class EngineTest : public CrtTest {
protected:
    void SetUp() override {
        CrtTest::SetUp();
        // Has to follow the base SetUp, which prepares the table, and precede ZuUtilInit, so that
        // errors during its start are captured too.
        g_api[kApi_k7qDebugErrorShow].function = reinterpret_cast<void (*)()>(&CaptureError);
        EngineErrors().clear();
        ZuRandomReset();
        ZuUtilInit();
    }
    void TearDown() override {
        ZuUtilTerminate();
        CrtTest::TearDown();
    }
    bool ErrorSeen(const std::string& part) const {
        for (const std::string& e : EngineErrors())
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    static int CaptureError(int, const char* text) {
        EngineErrors().push_back(text ? text : "");
        return 0;
    }
};

// Resource manager started, test classes registered, groups written under rom://.
class ResTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ZuResManagerInit();
        ZuClassFactoryAddType<CZuTestRes>("CZuTestRes");
        ZuClassFactoryAddType<CZuTestResB>("CZuTestResB");
        // Zeroed after the classes are registered, so the check in TearDown covers just the
        // objects made by the test.
        CZuTestRes::Live() = 0;
    }
    void TearDown() override {
        // The manager must let go of its resources before the count is checked, or loaded ones
        // would look like leaks.
        ZuResManagerTerminate();
        EXPECT_EQ(CZuTestRes::Live(), 0);
        EngineTest::TearDown();
    }
    // Writes group g as rom://PATH.bin.
    void WriteGroup(const std::string& path, const groupbin::Group& g) {
        std::string error;
        groupbin::Bytes bytes = groupbin::WriteGroup(g, &error);
        // A failed ASSERT leaves only this helper; the calling test runs on without the file.
        ASSERT_FALSE(bytes.empty()) << error;
        PutBytes(path + ".bin", bytes);
    }
    void PutBytes(const std::string& name, const groupbin::Bytes& bytes) {
        // Built from a range, not a C string, so zero bytes in the group are kept.
        Put(base_ / "rom" / name, std::string(bytes.begin(), bytes.end()));
    }
    CZuResManager& M() { return *ZuResManager(); }
};

}  // namespace zu::test
