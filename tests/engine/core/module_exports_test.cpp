/*
 * Loads the built module with the dynamic loader and checks its exported symbols: the entry point
 * and two version bytes must be found, other names must not.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>

namespace {

TEST(ModuleExports, OnlyTheEntryAndVersionBytesAreVisible) {
    void* module = dlopen((std::string(K7Q_TEST_BIN_DIR) + "/WyMR_PC.q86").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_NE(dlsym(module, "_ZuAppEntry"), nullptr);
    auto* major = static_cast<const uint8_t*>(dlsym(module, "_ZuAppVersionMajor"));
    auto* minor = static_cast<const uint8_t*>(dlsym(module, "_ZuAppVersionMinor"));
    ASSERT_NE(major, nullptr);
    ASSERT_NE(minor, nullptr);
    EXPECT_EQ(*major, 4);
    EXPECT_EQ(*minor, 40);
    // The mangled names stand for zu::malloc, zu::fopen and zu::g_api.
    for (const char* hidden : {"main", "_ZN2zu6mallocEm", "_ZN2zu5fopenEPKcS1_", "_ZN2zu5g_apiE"})
        EXPECT_EQ(dlsym(module, hidden), nullptr) << hidden;
    dlclose(module);
}

}  // namespace
