/*
 * Checks ApiBind, which fills the module's records in g_api from a launcher table and answers
 * null, or a warning followed by the names it could not find. Each binding test builds a
 * FakeTable, with some names left out or its count overwritten, and then looks at the answer. The
 * records are global, so a binding has to replace whatever an earlier one left there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/api.h"

namespace {

void Dummy() {}

// A launcher-style table holding the module's names except those left out.
struct FakeTable {
    std::vector<uint32_t> hashes;
    std::vector<k7q::SystemApiFunction> funcs;
    k7q::SystemApiTable table{};
    explicit FakeTable(const std::vector<std::string>& leftOut, bool withKit = true) {
        uint32_t n = withKit ? k7q::kSystemApiCount : k7q::kSystemApiModuleCount;
        for (uint32_t i = 0; i < n; ++i) {
            bool skip = false;
            for (const auto& s : leftOut) skip |= s == k7q::kSystemApiNames[i];
            if (skip) continue;
            hashes.push_back(k7q::kSystemApiHashes[i]);
            // All entries share one function, because the tests compare its address and never call
            // it.
            funcs.push_back(&Dummy);
        }
        // The pointers are taken after the loop, since push_back may move the vectors' storage.
        // They point into this object, so a copied FakeTable would still refer to the original's
        // vectors.
        table.count = static_cast<uint32_t>(hashes.size());
        table.hashes = hashes.data();
        table.funcs = funcs.data();
    }
};

constexpr const char kWarning[] =
    "Warning: Couldn't bind the following functions (not exported by the loader). Crash is likely.:\n";

TEST(Binder, FullTableBindsAllRecordsAndAnswersNull) {
    FakeTable t({});
    EXPECT_EQ(zu::ApiBind(&t.table), nullptr);
    for (const zu::ApiBindRecord& r : zu::g_api) {
        EXPECT_EQ(r.function, &Dummy) << r.name;
        EXPECT_EQ(r.hash, k7q::Djb2(r.name));
    }
}

TEST(Binder, RecordsAreInByteOrderOfTheName) {
    // The strict comparison also rules out two records with the same name.
    for (uint32_t i = 1; i < zu::kApiRecordCount; ++i)
        EXPECT_LT(std::strcmp(zu::g_api[i - 1].name, zu::g_api[i].name), 0) << zu::g_api[i].name;
}

TEST(Binder, MissingNameIsListedAfterTheWarning) {
    FakeTable t({"k7qVideoStop"});
    const char* text = zu::ApiBind(&t.table);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), std::string(kWarning) + "k7qVideoStop\n");
    EXPECT_NE(zu::g_api[zu::kApi_k7qVideoStop].function, nullptr) << "unbound calls land on a stand-in";
    EXPECT_NE(zu::g_api[zu::kApi_k7qVideoStop].function, &Dummy);
}

TEST(Binder, ListOfManyMissingNamesIsCutAt511Characters) {
    std::vector<std::string> leftOut;
    for (uint32_t i = 100; i < 200; ++i) leftOut.push_back(k7q::kSystemApiNames[i]);
    FakeTable t(leftOut);
    std::string text = zu::ApiBind(&t.table);
    ASSERT_EQ(text.rfind(kWarning, 0), 0u);
    // sizeof counts the terminating zero, so one less is the length of the warning and the start
    // of the list. The 511 characters therefore cover the names and line feeds alone.
    std::string list = text.substr(sizeof(kWarning) - 1);
    EXPECT_EQ(list.size(), 511u);
    EXPECT_EQ(list.rfind(leftOut[0] + "\n" + leftOut[1] + "\n", 0), 0u);
}

TEST(Binder, EmptyTableListsTheFirstNamesThatFit) {
    // The count is signed: one at or below 0 binds nothing and reads no entry.
    for (uint32_t count : {0u, 0x80000000u, 0xffffffffu}) {
        // As signed numbers the counts are 0, the lowest 32-bit value and -1. The null arrays
        // would make a read of an entry fault.
        FakeTable t({});
        t.table.count = count;
        t.table.hashes = nullptr;
        t.table.funcs = nullptr;
        std::string text = zu::ApiBind(&t.table);
        std::string list = text.substr(sizeof(kWarning) - 1);
        EXPECT_EQ(list.size(), 511u) << count;
        EXPECT_EQ(list.rfind(std::string(k7q::kSystemApiNames[0]) + "\n", 0), 0u) << count;
    }
    // Binding again with the full table leaves nothing of the earlier binding.
    FakeTable full({});
    EXPECT_EQ(zu::ApiBind(&full.table), nullptr);
}

}  // namespace
