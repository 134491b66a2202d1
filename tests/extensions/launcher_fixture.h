// The real launcher with the test's thread as its main application thread, the UI thread
// running, and the run folder's extension modules loaded from a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace k8qtest {

class LauncherWithExtensions : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The first `slots` functions of an extension's table; empty when the lookup fails.
    static std::vector<void*> Slots(const char* name, uint32_t slots);
    template <typename F>
    static F Slot(const char* name, uint32_t slots, uint32_t slot) {
        std::vector<void*> table = Slots(name, slots);
        return table.empty() ? nullptr : reinterpret_cast<F>(table[slot]);
    }

    static std::string folder_;
    static std::vector<std::string> shown_;  // error texts shown while loading
};

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace k8qtest
