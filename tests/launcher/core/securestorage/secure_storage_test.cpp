/*
 * Runs the secure storage calls against real files in a fresh temporary folder and checks both the
 * returned codes and the bytes left on disk. A put stores one record, a four-byte checksum
 * followed by the data, and a get hands it back only when size and checksum agree. The fixture
 * starts the file device, maps the two drives and then starts secure storage; teardown stops them
 * in the opposite order. Between calls the tests damage, move or delete the record directly on the
 * host.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/core/files/drives.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/securestorage/secure_storage.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"

using namespace k7q;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {

// Secure storage over a file device whose ram:// and rom:// are temporary folders.
class SecureStorage : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        // mkdtemp writes the unique suffix into this buffer, so it has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/k7q_securestorage_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base_ = pattern;
        fs::create_directories(base_ / "rom");
        folder_ = base_ / "ram";
        fs::create_directories(folder_);
        // The handlers must be registered before the start call, and the drive roots can be set
        // only once the file device runs.
        SubsystemSetHandlers(kSubsystemFile, FileSystemInit, FileSystemTerminate);
        ASSERT_EQ(SubsystemsStart(kSubsystemFile), 0);
        ASSERT_EQ(DriveSetRoot("rom://", (base_ / "rom").c_str()), 0);
        ASSERT_EQ(DriveSetRoot("ram://", folder_.c_str()), 0);
        SecureStorageSetFiles(nullptr);
        ASSERT_EQ(SecureStorageStart(), 0);
        k7qSecureStorageGetError();
    }
    void TearDown() override {
        // Storage stops before the file device it works on. The null table puts the default file
        // functions back even when a test ended early on a fatal assertion.
        SecureStorageStop();
        SecureStorageSetFiles(nullptr);
        // The device core is named too because starting the file subsystem brings it up without
        // being asked.
        SubsystemsStop(kSubsystemFile | kSubsystemDeviceCore);
        SubsystemSetHandlers(kSubsystemFile, nullptr, nullptr);
        // The error_code overload keeps a failed cleanup from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(base_, ec);
        ErrorRecordingLower();
        ThreadRecordRelease();
    }

    fs::path RecordPath() const { return folder_ / kSecureStorageFileName; }
    // A missing file gives an empty vector, the same as an empty file, so tests that care about
    // existence ask the file system instead.
    Bytes RecordFile() const {
        std::ifstream f(RecordPath(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }
    // Opening for output truncates, so a shorter record fully replaces a longer one from an
    // earlier case.
    void WriteRecordFile(const Bytes& bytes) const {
        std::ofstream f(RecordPath(), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string ErrorText() { return k7qSecureStorageGetErrorString(); }

    fs::path base_;
    fs::path folder_;  // ram://, where the record is written
};

TEST_F(SecureStorage, AbcIsStoredBehindItsLittleEndianAdler32) {
    ASSERT_EQ(k7qSecureStoragePut("abc", 3), 0);
    // For "abc" the low sum is 1+97+98+99 = 295 = 0x127 and the high sum is 98+196+295 = 589 =
    // 0x24d. That makes 0x024d0127, stored lowest byte first.
    EXPECT_EQ(RecordFile(), (Bytes{0x27, 0x01, 0x4d, 0x02, 'a', 'b', 'c'}));
    char out[3];
    ASSERT_EQ(k7qSecureStorageGet(out, 3), 0);
    EXPECT_EQ(std::string(out, 3), "abc");
    EXPECT_FALSE(fs::exists(folder_ / kSecureStorageTempName));
}

TEST_F(SecureStorage, GetNeedsTheExactStoredSize) {
    ASSERT_EQ(k7qSecureStoragePut("abcdef", 6), 0);
    char out[8];
    // Sizes in the message include the four checksum bytes: 5+4 = 9 asked for, 6+4 = 10 stored.
    EXPECT_EQ(k7qSecureStorageGet(out, 5), 1);
    EXPECT_NE(ErrorText().find(" - Size 9 is insufficient for data record size 10"),
              std::string::npos)
        << ErrorText();
    EXPECT_EQ(k7qSecureStorageGetError(), K7Q_SECURESTORAGE_ERR_INSUFF);

    char larger[8] = {};
    // Asking for too much is a different error from asking for too little: the record is reported
    // as corrupt, not as a short buffer.
    EXPECT_EQ(k7qSecureStorageGet(larger, 8), 1);
    EXPECT_EQ(k7qSecureStorageGetError(), K7Q_SECURESTORAGE_ERR_CORRUPT);
    // The bytes past the record are not stale memory.
    EXPECT_EQ(larger[6], 0);
    EXPECT_EQ(larger[7], 0);
}

TEST_F(SecureStorage, DamagedRecordsReadAsCorrupt) {
    const Bytes abc = {0x27, 0x01, 0x4d, 0x02, 'a', 'b', 'c'};
    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes flipped = abc;
    // Index 5 is the second data byte, since the checksum fills 0 to 3; 'b' becomes 'c'.
    flipped[5] ^= 1;
    Bytes badSum = abc;
    badSum[0] ^= 1;
    const Case cases[] = {
        {"data byte", flipped},
        {"checksum", badSum},
        {"cut inside the checksum", {0x27, 0x01}},
        {"empty file", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRecordFile(c.file);
        char out[3];
        EXPECT_EQ(k7qSecureStorageGet(out, 3), 1);
        EXPECT_EQ(k7qSecureStorageGetError(), K7Q_SECURESTORAGE_ERR_CORRUPT);
    }
}

TEST_F(SecureStorage, NullDataDeletesTheRecord) {
    char out[3];
    EXPECT_EQ(k7qSecureStoragePut(nullptr, 0), 0);  // nothing to delete
    EXPECT_EQ(k7qSecureStorageGet(out, 3), 1);
    EXPECT_EQ(k7qSecureStorageGetError(), K7Q_ERR_NOT_FOUND);
    ASSERT_EQ(k7qSecureStoragePut("abc", 3), 0);
    // The null pointer alone selects deletion. A size of 3 acts just like the 0 above.
    EXPECT_EQ(k7qSecureStoragePut(nullptr, 3), 0);
    EXPECT_FALSE(fs::exists(RecordPath()));
    EXPECT_EQ(k7qSecureStorageGet(out, 3), 1);
    EXPECT_EQ(k7qSecureStorageGetError(), K7Q_ERR_NOT_FOUND);
}

TEST_F(SecureStorage, LargestRecordAndSizesThatCountOnlyTheirLow16Bits) {
    Bytes data(65535);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(k7qSecureStoragePut(data.data(), 65535), 0);
    // 65535 data bytes plus the four of the checksum.
    EXPECT_EQ(fs::file_size(RecordPath()), 65539u);
    Bytes out(65535);
    // 0x10000 + 65535 is 0x1FFFF, whose low 16 bits are 65535, so this asks for exactly the stored
    // size.
    ASSERT_EQ(k7qSecureStorageGet(out.data(), 0x10000 + 65535), 0);
    EXPECT_EQ(out, data);

    // The low 16 bits of 0x10000 are zero, and a put of real data with size zero is a parameter
    // error.
    EXPECT_EQ(k7qSecureStoragePut(data.data(), 0x10000), 1);
    EXPECT_EQ(k7qSecureStorageGetError(), K7Q_ERR_PARAM);
    EXPECT_EQ(k7qSecureStorageGet(out.data(), 0), 1);
    EXPECT_EQ(k7qSecureStorageGetError(), K7Q_ERR_PARAM);
    EXPECT_EQ(k7qSecureStorageGet(nullptr, 3), 1);
    EXPECT_EQ(k7qSecureStorageGetError(), K7Q_ERR_PARAM);
}

// Host files whose writes stop halfway, as on a full disk.
size_t HalfWrite(void* file, const void* buffer, size_t size) {
    // Passes on the short count from the real write, which is how the caller learns that bytes are
    // missing.
    return SecureStorageDefaultFiles().write(file, buffer, size / 2);
}

TEST_F(SecureStorage, FailedWriteKeepsThePreviousRecord) {
    ASSERT_EQ(k7qSecureStoragePut("old", 3), 0);
    const Bytes before = RecordFile();

    // Starts from the default table so that open, rename and the rest still work and only the
    // write fails.
    SecureStorageFiles failing = SecureStorageDefaultFiles();
    failing.write = HalfWrite;
    SecureStorageSetFiles(&failing);
    EXPECT_EQ(k7qSecureStoragePut("newer", 5), 1);
    EXPECT_NE(ErrorText().find(" - Write to file error."), std::string::npos) << ErrorText();
    EXPECT_EQ(k7qSecureStorageGetError(), K7Q_ERR_DEVICE);
    // The old record survives because new data goes to the temporary name first, and the failed
    // attempt removes that file again.
    EXPECT_EQ(RecordFile(), before);
    EXPECT_FALSE(fs::exists(folder_ / kSecureStorageTempName));

    SecureStorageSetFiles(nullptr);
    char out[3];
    ASSERT_EQ(k7qSecureStorageGet(out, 3), 0);
    EXPECT_EQ(std::string(out, 3), "old");
}

TEST_F(SecureStorage, UnwritableDriveReportsAnOpenError) {
    // Removing the folder makes the open fail even for a user whom file permissions would not
    // stop.
    fs::remove_all(folder_);
    EXPECT_EQ(k7qSecureStoragePut("abc", 3), 1);
    EXPECT_NE(ErrorText().find(" - File open error."), std::string::npos) << ErrorText();
    EXPECT_EQ(k7qSecureStorageGetError(), K7Q_ERR_DEVICE);
    // The file device's own error slot is left alone.
    EXPECT_EQ(k7qFileGetError(), 0);
}

TEST_F(SecureStorage, ReplaceCutOffBeforeTheRenameIsFinishedByTheNextRead) {
    ASSERT_EQ(k7qSecureStoragePut("new", 3), 0);
    // Recreates the state of a put interrupted between writing the temporary file and renaming it:
    // complete data, but only under the temporary name.
    fs::rename(RecordPath(), folder_ / kSecureStorageTempName);
    char out[3];
    ASSERT_EQ(k7qSecureStorageGet(out, 3), 0) << ErrorText();
    EXPECT_EQ(std::string(out, 3), "new");
    EXPECT_TRUE(fs::exists(RecordPath()));

    // Deleting the record also drops such a leftover.
    fs::rename(RecordPath(), folder_ / kSecureStorageTempName);
    EXPECT_EQ(k7qSecureStoragePut(nullptr, 0), 0);
    EXPECT_EQ(k7qSecureStorageGet(out, 3), 1);
    EXPECT_EQ(k7qSecureStorageGetError(), K7Q_ERR_NOT_FOUND);
}

TEST_F(SecureStorage, RecordOnTheReadOnlyDriveIsReadAndOverriddenOnTheWritableOne) {
    fs::path rom = base_ / "rom" / kSecureStorageFileName;
    // The literal is split because a hex escape takes every hex digit that follows, and 'a', 'b'
    // and 'c' are hex digits.
    std::ofstream(rom, std::ios::binary).write("\x27\x01\x4d\x02" "abc", 7);
    char out[3];
    ASSERT_EQ(k7qSecureStorageGet(out, 3), 0) << ErrorText();
    EXPECT_EQ(std::string(out, 3), "abc");

    ASSERT_EQ(k7qSecureStoragePut("xyz", 3), 0) << ErrorText();
    ASSERT_EQ(k7qSecureStorageGet(out, 3), 0) << ErrorText();
    EXPECT_EQ(std::string(out, 3), "xyz");
    EXPECT_EQ(fs::file_size(rom), 7u);
    EXPECT_FALSE(fs::exists(folder_ / kSecureStorageTempName));
}

}  // namespace
