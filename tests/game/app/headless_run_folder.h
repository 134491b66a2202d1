// A private copy of the run folder and a player's folder of its own, for runs of the real
// launcher without a display: `top_/data` and `top_/home` (XDG_DATA_HOME while the test runs).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/launch.h"

namespace zu::test {

class HeadlessRunFolder : public ::testing::Test {
protected:
    explicit HeadlessRunFolder(const std::string& name) : name_(name) {}
    void SetUp() override {
        namespace fs = std::filesystem;
        top_ = fs::temp_directory_path() / (name_ + "_" + std::to_string(::getpid()));
        fs::remove_all(top_);
        fs::create_directories(top_ / "home");
        k7q::test::CopySampleFolder(top_ / "data");
        const char* display = std::getenv("DISPLAY");
        display_ = display ? display : "";
        unsetenv("DISPLAY");
        setenv("XDG_DATA_HOME", (top_ / "home").c_str(), 1);
    }
    void TearDown() override {
        // Each run ends with the object that started it.
        EXPECT_EQ(k7q::test::ProcessesWorkingIn(top_), std::vector<pid_t>{});
        if (!display_.empty()) setenv("DISPLAY", display_.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(top_);
    }
    std::filesystem::path top_;

private:
    std::string name_;
    std::string display_;
};

}  // namespace zu::test
