// Framework I/O tests run over the launcher's own table (files, decompression) with the C
// heap for memory, bound once for the whole program; each test gets fresh rom:// and ram://
// folders.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/microedition/rms/record_store.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/subsystems/subsystems.h"

namespace qmt::test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Tests that drive the clock set the millisecond time here; negative keeps the launcher's.
inline int64_t fakeClockMs = -1;
// The same for the UTC clock.
inline int64_t fakeUtcMs = -1;
// With the fake clock, every reading moves it on by this much afterwards.
inline int64_t fakeClockStepMs = 0;

// The code of the framework exception that f raises, or 0 when it raises none.
template <class F>
uint32_t raised(F&& f) {
    try {
        f();
    } catch (const lang::DExceptionBase& e) {
        return e.code();
    }
    return 0;
}

inline lang::DbyteArrayPtr arrayOf(const Bytes& bytes) {
    return lang::DbyteArrayPtr(
        new lang::DbyteArray(static_cast<int>(bytes.size()), reinterpret_cast<const signed char*>(bytes.data())));
}
inline lang::DbyteArrayPtr arrayOf(const std::string& text) { return arrayOf(Bytes(text.begin(), text.end())); }
inline Bytes bytesOf(const lang::DbyteArrayPtr& array) {
    auto* p = reinterpret_cast<const uint8_t*>(array->data());
    return Bytes(p, p + array->length());
}
inline std::string utf8(const lang::DStringPtr& s) {
    lang::DbyteArrayPtr b = s->getBytesUTF8(false);
    return std::string(reinterpret_cast<const char*>(b->data()), static_cast<size_t>(b->length()));
}
inline lang::DStringPtr str(const char* latin1) { return lang::DStringPtr(new lang::DString(latin1)); }

// The launcher's file device over fresh temporary rom:// and ram:// folders under base.
inline void startTempDrives(fs::path& base) {
    char pattern[] = "/tmp/ostrel_io_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base = pattern;
    fs::create_directories(base / "rom");
    fs::create_directories(base / "ram");
    k7q::SubsystemSetHandlers(k7q::kSubsystemFile, k7q::FileSystemInit, k7q::FileSystemTerminate);
    ASSERT_EQ(k7q::SubsystemsStart(k7q::kSubsystemFile), 0);
    ASSERT_EQ(k7q::DriveSetRoot("rom://", (base / "rom").c_str()), 0);
    ASSERT_EQ(k7q::DriveSetRoot("ram://", (base / "ram").c_str()), 0);
    k7q::k7qFileGetError();
}
inline void stopTempDrives(const fs::path& base) {
    microedition::rms::DRecordStore::releaseStatics();
    k7q::SubsystemsStop(k7q::kSubsystemFile);
    k7q::SubsystemSetHandlers(k7q::kSubsystemFile, nullptr, nullptr);
    std::error_code ec;
    if (!base.empty()) fs::remove_all(base, ec);
}

class IoTest : public ::testing::Test {
protected:
    void SetUp() override { startTempDrives(base_); }
    void TearDown() override { stopTempDrives(base_); }

    fs::path rom() const { return base_ / "rom"; }
    fs::path ram() const { return base_ / "ram"; }
    static void put(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static void put(const fs::path& path, const Bytes& bytes) { put(path, std::string(bytes.begin(), bytes.end())); }
    static std::string get(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path base_;
};

}  // namespace qmt::test
