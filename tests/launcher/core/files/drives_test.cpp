/*
 * Checks which drive serves a path: where a read finds its file, where a write lands, and what
 * extra drives, user file systems and links change about that. Tests lay out host folders under
 * base_, act through the k7qFile calls or the drive functions, then compare the result on the host
 * through std::filesystem. Refusals are checked by the return value together with the last error,
 * and in places its text. The user file system tests share g_userFiles and g_userOpens, so they
 * fill the map before adding a table built by UserTable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "launcher/core/config/config.h"

using namespace k7q;
using namespace k7q::test;

namespace {

class DrivesTest : public FileTest {};

TEST_F(DrivesTest, WritingCreatesTheFolderOnRamFirst) {
    // The test makes the folder under rom only, so the open below has to create its counterpart
    // under ram before the host can create the file there.
    fs::create_directories(base_ / "rom" / "save");
    int32_t h = k7qFileOpen("save/a.dat", "wb");
    ASSERT_NE(h, 0);
    EXPECT_TRUE(fs::is_directory(base_ / "ram" / "save"));
    k7qFileClose(h);
    EXPECT_TRUE(fs::exists(base_ / "ram" / "save" / "a.dat"));
    EXPECT_FALSE(fs::exists(base_ / "rom" / "save" / "a.dat"));
    // What the game writes is its player's alone.
    EXPECT_EQ(fs::status(base_ / "ram" / "save" / "a.dat").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DrivesTest, UpdatingARomFileCopiesItToRam) {
    Put(base_ / "rom" / "cfg" / "Opts.txt", "original");
    // The source is read-only on the host. The copy in ram must still accept the write, so it
    // can't simply take over these permissions.
    fs::permissions(base_ / "rom" / "cfg" / "Opts.txt", fs::perms::owner_read);
    // The path is in lower case while the file is Opts.txt. The lookup ignores case, and the copy
    // keeps the spelling found on disk.
    int32_t h = k7qFileOpen("cfg/opts.txt", "r+b");
    ASSERT_NE(h, 0);
    EXPECT_EQ(k7qFileWrite("CHANGED", 1, 7, h), 7u);
    EXPECT_EQ(k7qFileClose(h), 0);
    EXPECT_EQ(Get(base_ / "rom" / "cfg" / "Opts.txt"), "original");
    // Seven bytes replace the first seven of the eight in "original", so its last letter stays. A
    // copy that started empty would give just "CHANGED".
    EXPECT_EQ(Get(base_ / "ram" / "cfg" / "Opts.txt"), "CHANGEDl");
    // Reads now find the copy first.
    h = k7qFileOpen("cfg/opts.txt", "rb");
    // One byte more than is read, all zero, so the text is terminated for the string comparison.
    char buffer[9] = {};
    EXPECT_EQ(k7qFileRead(buffer, 1, 8, h), 8u);
    EXPECT_STREQ(buffer, "CHANGEDl");
    k7qFileClose(h);
}

TEST_F(DrivesTest, ReadsPreferRamOverRom) {
    Put(base_ / "rom" / "x", "rom");
    Put(base_ / "ram" / "x", "ram");
    char text[16];
    ASSERT_NE(k7qFileGetFileString("x", K7Q_FILE_PROP_DRIVE_NAME, text, sizeof text), nullptr);
    EXPECT_STREQ(text, "ram://");
    // A drive name in the path overrides the ram-before-rom order, so the hidden rom file can
    // still be reached.
    ASSERT_NE(k7qFileGetFileString("rom://x", K7Q_FILE_PROP_DRIVE_NAME, text, sizeof text), nullptr);
    EXPECT_STREQ(text, "rom://");
    EXPECT_EQ(k7qFileOpen("nothing", "rb"), 0);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_NOT_FOUND);
    EXPECT_NE(ErrorText().find("Path nothing not found"), std::string::npos);
}

TEST_F(DrivesTest, SettingAnActiveRootAgainChangesItAndReportsIt) {
    fs::create_directories(base_ / "ram2");
    Put(base_ / "ram2" / "y", "2");
    EXPECT_NE(DriveSetRoot("ram://", (base_ / "ram2").c_str()), 0);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_TOO_MANY);
    EXPECT_NE(ErrorText().find("drive already active: 1"), std::string::npos);
    EXPECT_EQ(k7qFileCheckExists("ram://y"), 1);
    EXPECT_NE(DriveSetRoot("nope://", "/tmp"), 0);
    // A null root takes the drive out of use and counts as success. The drive name is matched
    // without regard to case.
    EXPECT_EQ(DriveSetRoot("ROM://", nullptr), 0);
    EXPECT_EQ(k7qFileGetInt(K7Q_FILE_INT_ROM_HAS_ROOT), 0);
}

TEST_F(DrivesTest, UnmountClosesTheDrivesFiles) {
    Put(base_ / "rom" / "z", "z");
    int32_t h = k7qFileOpen("rom://z", "rb");
    ASSERT_NE(h, 0);
    DriveUnmount(kDriveRom);
    // Unmounting closes the handles open on that drive, so the later close is answered like one on
    // a handle that is already closed: result 1 and K7Q_ERR_PARAM.
    EXPECT_EQ(k7qFileClose(h), 1);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_PARAM);
}

TEST_F(DrivesTest, StartUpMountsReadTheSettings) {
    ConfigDeviceStart();
    fs::create_directories(base_ / "extra");
    Put(base_ / "extra" / "e.txt", "e");
    // Drive 0 points at a folder that exists, drive 1 at one that is never created. The missing
    // folder must not keep the first drive from being mounted.
    std::string text = "[K7Q]\nFileExtraDrive0ID=\"dlc://\"\nFileExtraDrive0Prefix=\"" +
                       (base_ / "extra").string() + "\"\nFileExtraDrive1ID=\"gone://\"\nFileExtraDrive1Prefix=\"" +
                       (base_ / "none").string() + "\"\nFileUseCase=1\n";
    ConfigParseText(text.data(), text.size(), "test");
    // Mounting takes its values from the parsed settings, so the config device has to be started
    // and the text parsed before this call.
    FileSystemMountAtStart();
    EXPECT_EQ(k7qFileCheckExists("dlc://e.txt"), 1);
    EXPECT_EQ(k7qFileCheckExists("e.txt"), 0);  // extra drives serve only their own names
    EXPECT_EQ(k7qFileCheckExists("gone://e.txt"), 0);
    // Follows from FileUseCase=1 in the text above.
    EXPECT_TRUE(PathKeepCase());
    EXPECT_EQ(ExtraDriveUnmount("dlc://"), 0);
    EXPECT_EQ(k7qFileCheckExists("dlc://e.txt"), 0);
    ConfigDeviceStop();
}

TEST_F(DrivesTest, DataDirIsRamMovesRamOntoRomsFolder) {
    ConfigDeviceStart();
    const char text[] = "[K7Q]\nDataDirIsRAM=1\n";
    // The size leaves out the terminating zero that sizeof counts for a character array.
    ConfigParseText(text, sizeof text - 1, "test");
    FileSystemMountAtStart();
    // The mounts stay as they are once the settings are gone; the checks below look at drive state
    // alone.
    ConfigDeviceStop();
    EXPECT_FALSE(DriveAt(kDriveRom)->active);
    // Ram takes over rom's folder and rom is switched off, so an unprefixed write now ends up in
    // the rom folder on the host.
    EXPECT_EQ(std::string(DriveAt(kDriveRam)->root), Rom());
    int32_t h = k7qFileOpen("w", "wb");
    ASSERT_NE(h, 0);
    k7qFileClose(h);
    EXPECT_TRUE(fs::exists(base_ / "rom" / "w"));
}

// A small user file system over a map of names to contents.
std::map<std::string, std::string> g_userFiles;
// Counts calls to UserOpen, those that find nothing included, because the increment comes before
// the lookup.
int g_userOpens = 0;
// The data pointer refers to a value inside g_userFiles. Map entries stay in place when others are
// added, but reassigning the map can destroy them, so handles must be closed before a test fills
// it anew.
struct UserHandle {
    std::string* data;
    long position;
};
void* UserOpen(const char* path, const char* mode) {
    ++g_userOpens;
    auto it = g_userFiles.find(path);
    if (it == g_userFiles.end()) return nullptr;
    return new UserHandle{&it->second, 0};
}
// Copies what is left, up to the request, and returns whole elements. For "TWO!" at position 0
// with size 1 and count 8, n is min(8, 4) = 4, the position becomes 4 and the result is 4.
size_t UserRead(void* buffer, size_t size, size_t count, void* handle) {
    auto* h = static_cast<UserHandle*>(handle);
    size_t n = std::min(size * count, h->data->size() - size_t(h->position));
    std::memcpy(buffer, h->data->data() + h->position, n);
    h->position += long(n);
    return n / size;
}
// Origin 0 counts from the start, 1 from the current position, and other values from the end.
// Seeking 0 from the end of "TWO!" sets the position to 4, which UserTell then returns as the
// file's size.
int UserSeek(void* handle, long offset, int origin) {
    auto* h = static_cast<UserHandle*>(handle);
    long base = origin == 0 ? 0 : origin == 1 ? h->position : long(h->data->size());
    h->position = base + offset;
    return 0;
}
long UserTell(void* handle) { return static_cast<UserHandle*>(handle)->position; }
int UserClose(void* handle) {
    delete static_cast<UserHandle*>(handle);
    return 0;
}
// Holds a copy of the matching names, so the listing doesn't depend on the map after it is opened;
// next is the index of the name to hand out.
struct UserList {
    std::vector<std::string> names;
    size_t next;
};
// Collects the names below path with the folder part cut off: for "pak", the entry "pak/one"
// becomes "one". The added slash keeps a sibling such as "pak2/one" out. A folder without entries
// gives an empty list, not null.
void* UserListOpen(const char* path) {
    auto* list = new UserList{{}, 0};
    std::string prefix = std::string(path) + "/";
    for (auto& [name, data] : g_userFiles)
        if (name.rfind(prefix, 0) == 0) list->names.push_back(name.substr(prefix.size()));
    return list;
}
// Returns 0 with a name in the buffer and 1 once the names are used up. A name too long for the
// buffer is cut but still terminated.
int UserListNext(void* list, char* buffer, int size) {
    auto* l = static_cast<UserList*>(list);
    if (l->next >= l->names.size()) return 1;
    std::snprintf(buffer, size_t(size), "%s", l->names[l->next++].c_str());
    return 0;
}
int UserListClose(void* list) {
    delete static_cast<UserList*>(list);
    return 0;
}
void Unused() {}

// Builds the table that the tests register. Value initialization leaves the members not assigned
// here null; no write function is set, which is what makes the file system read-only.
K7qUserFileSysTable UserTable() {
    K7qUserFileSysTable t{};
    t.open = UserOpen;
    t.read = UserRead;
    // A table is accepted with a nonnull value in this member.
    t.reserved2 = reinterpret_cast<void*>(&Unused);
    t.seek = UserSeek;
    t.tell = UserTell;
    t.close = UserClose;
    t.listOpen = UserListOpen;
    t.listNext = UserListNext;
    t.listClose = UserListClose;
    return t;
}

TEST_F(DrivesTest, UserFileSystemWithoutWriteIsReadOnly) {
    g_userFiles = {{"pak/one", "ONE"}, {"pak/two", "TWO!"}};
    // A third name that only rom has, so the listing below must merge drive and user entries.
    Put(base_ / "rom" / "pak" / "three", "");
    K7qUserFileSysTable table = UserTable();
    ASSERT_EQ(k7qFileAddUserFileSys(&table), 0);

    int32_t h = k7qFileOpen("pak/two", "rb");
    ASSERT_NE(h, 0);
    EXPECT_EQ(k7qFileGetSize(h), 4);
    char buffer[8] = {};
    EXPECT_EQ(k7qFileRead(buffer, 1, 8, h), 4u);
    EXPECT_STREQ(buffer, "TWO!");
    k7qFileClose(h);
    // At this point neither ram nor rom has been given a pak/one, so the user file system is its
    // sole source. The write further down creates one in ram.
    EXPECT_EQ(k7qFileGetFileInt("pak/one", K7Q_FILE_PROP_ONLY_ON_USER_FS), 1);
    char name[16];
    ASSERT_NE(k7qFileGetFileString("pak/one", K7Q_FILE_PROP_DRIVE_NAME, name, sizeof name), nullptr);
    EXPECT_STREQ(name, "user");
    EXPECT_EQ(k7qFileOpen("pak/one", "rbU"), 0);  // skips user file systems

    // Refused because pak exists only under rom so far, and a write that names its drive gets no
    // folder made for it.
    EXPECT_EQ(k7qFileOpen("ram://pak/one", "wb"), 0);
    // Unprefixed writes go to ram://, which gets the folder first.
    h = k7qFileOpen("pak/one", "wb");
    EXPECT_NE(h, 0);
    k7qFileClose(h);
    EXPECT_TRUE(fs::is_directory(base_ / "ram" / "pak"));
    // Same contents at another address. It is accepted as a second registration, so equal tables
    // are not folded into one.
    K7qUserFileSysTable readOnlyCopy = table;
    EXPECT_EQ(k7qFileAddUserFileSys(&readOnlyCopy), 0);

    K7qFileList* list = k7qFileListDirectory("pak");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    char entry[64];
    while (k7qFileListNext(list, entry, sizeof entry) == 0) names.push_back(entry);
    // The name "one" now comes from ram and from both registrations, and "two" from both, yet each
    // is listed once, in sorted order.
    EXPECT_EQ(names, (std::vector<std::string>{"one", "three", "two"}));
    k7qFileListClose(list);

    // Each call takes away one registration. The second succeeds although it was added through
    // readOnlyCopy, so tables are matched by contents and not by address. The third finds none
    // left.
    EXPECT_EQ(k7qFileRemoveUserFileSys(&table), 0);
    EXPECT_EQ(k7qFileRemoveUserFileSys(&table), 0);
    EXPECT_EQ(k7qFileRemoveUserFileSys(&table), 1);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_NOT_FOUND);
    EXPECT_EQ(k7qFileCheckExists("pak/two"), 0);
}

TEST_F(DrivesTest, AReadOpensItsFileOnceWhereTheLookupFindsIt) {
    g_userFiles = {{"pak/one", "ONE"}};
    K7qUserFileSysTable table = UserTable();
    ASSERT_EQ(k7qFileAddUserFileSys(&table), 0);
    struct Case {
        const char* path;
        bool opens;
    } cases[] = {{"pak/one", true}, {"pak/none", false}};
    for (const Case& c : cases) {
        // Reset for each case, so the check below sees the calls of a single k7qFileOpen.
        g_userOpens = 0;
        int32_t h = k7qFileOpen(c.path, "rb");
        EXPECT_EQ(h != 0, c.opens) << c.path;
        // One call both finds and opens the file. A lookup that probed with an open of its own and
        // then opened again would count two. A missing file is also asked for just once.
        EXPECT_EQ(g_userOpens, 1) << c.path;
        if (h) k7qFileClose(h);
    }
    // A file being written is not read meanwhile, and a refused read leaves nothing open.
    Put(base_ / "ram" / "pak" / "busy", "B");
    int32_t w = k7qFileOpen("pak/busy", "r+b");
    ASSERT_NE(w, 0);
    // Repeated because a refused open that kept its handle would use up one per round, until the
    // error could turn from K7Q_FILE_ERR_ACCESS into K7Q_ERR_TOO_MANY.
    for (int round = 0; round < 200; ++round) {
        EXPECT_EQ(k7qFileOpen("pak/busy", "rb"), 0);
        EXPECT_EQ(k7qFileGetError(), K7Q_FILE_ERR_ACCESS);
    }
    k7qFileClose(w);
    // Closing the writer lifts the refusal, so the same read now succeeds.
    int32_t h = k7qFileOpen("pak/busy", "rb");
    EXPECT_NE(h, 0);
    k7qFileClose(h);
    EXPECT_EQ(k7qFileRemoveUserFileSys(&table), 0);
}

TEST_F(DrivesTest, UserFileSystemReadOnlyWriteMessage) {
    g_userFiles = {{"pak/one", "ONE"}};
    K7qUserFileSysTable table = UserTable();
    ASSERT_EQ(k7qFileAddUserFileSys(&table), 0);
    // Only a path with a drive name reaches a user file system for writing; it is read-only.
    EXPECT_EQ(k7qFileOpen("usr://pak/one", "wb"), 0);
    K7qUserFileSysTable bad = table;
    // The listing functions are required as well: a table lacking one of them is refused as a
    // whole.
    bad.listClose = nullptr;
    EXPECT_EQ(k7qFileAddUserFileSys(&bad), 1);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_PARAM);
    EXPECT_EQ(k7qFileAddUserFileSys(nullptr), 1);
    // With the registration at the top this makes four, the limit; the next is refused. The same
    // table counts each time, while the bad and null tables above took no place.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(k7qFileAddUserFileSys(&table), 0);
    EXPECT_EQ(k7qFileAddUserFileSys(&table), 1);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_TOO_MANY);
}

TEST_F(DrivesTest, GetIntAndFreeBytes) {
    EXPECT_EQ(k7qFileGetInt(K7Q_FILE_INT_ROM_HAS_ROOT), 1);
    // The total has to stay positive in a signed 32-bit range, even on a host disk larger than
    // that range can express.
    EXPECT_GT(k7qFileGetInt(K7Q_FILE_INT_RAM_TOTAL), 0);
    EXPECT_LE(k7qFileGetInt(K7Q_FILE_INT_RAM_FREE), 2147483647);
    EXPECT_EQ(k7qFileGetInt(9), -1);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_PARAM);
    EXPECT_EQ(k7qFileSetInt(1, 1), 1);
    EXPECT_GT(k7qFileGetFree(kDriveRam), 0);
    // The raw drive and the numbers 16 and -1 all give 0, so a caller sees no negative value here.
    EXPECT_EQ(k7qFileGetFree(kDriveRaw), 0);
    EXPECT_EQ(k7qFileGetFree(16), 0);
    EXPECT_EQ(k7qFileGetFree(-1), 0);
}

TEST_F(DrivesTest, ResolveHostPathForOtherDevices) {
    Put(base_ / "rom" / "Music" / "Song.ogg", "");
    char host[kHostPathSize];
    // The last argument names the device that asks, and errors are recorded for that device. The
    // result has the on-disk spelling, Music/Song.ogg, not the requested one.
    ASSERT_TRUE(FileResolveHostPath(host, "music/song.ogg", K7Q_FILE_MODE_READ, sizeof host, K7Q_DEVICE_AUDIO));
    EXPECT_EQ(std::string(host), Rom() + "/Music/Song.ogg");
    EXPECT_FALSE(FileResolveHostPath(host, "../x", K7Q_FILE_MODE_READ, sizeof host, K7Q_DEVICE_AUDIO));
    // The refused path is charged to the audio device; the file device's own error stays 0, as the
    // next line checks.
    EXPECT_EQ(ErrorTake(K7Q_DEVICE_AUDIO), K7Q_ERR_INVALID_PATH);
    EXPECT_EQ(k7qFileGetError(), 0);
}


// Links below a drive's folder, and below an application's own folder in the per-user data
// folder on raw://: what would be written, made, renamed or removed through one stays inside
// the folder, and the application's own folder is not read through one either; a link itself
// can still be removed.
TEST_F(DrivesTest, ChangesBelowTheDriveFolderNeverPassThroughALink) {
    const fs::path data = base_ / "share", outside = base_ / "outside";
    const char* savedData = std::getenv("XDG_DATA_HOME");
    // Copied because the text behind the getenv pointer may change once setenv runs. The pointer
    // itself is later used only to tell an unset variable from an empty one.
    const std::string savedDataText = savedData ? savedData : "";
    // The value ends in a slash, so finding the application's folder has to work with a doubled or
    // trailing separator.
    setenv("XDG_DATA_HOME", (data.string() + "/").c_str(), 1);
    Put(outside / "victim.txt", "keep");
    // Sorted because directory iteration has no fixed order.
    auto outsideNames = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(outside)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Closes at once, so that no case fails merely because an earlier one still has the file open.
    // The result tells only whether the open succeeded.
    auto openClose = [](const std::string& path, const char* mode) {
        const int32_t h = k7qFileOpen(path.c_str(), mode);
        if (h) k7qFileClose(h);
        return h != 0;
    };
    // The data folder is read through its links; the user's own folder is not.
    const struct Place {
        const char* what;
        fs::path folder;
        std::string prefix;  // the folder's path for the file API
        // The expected result of the three reading cases, the only ones in which the two places
        // differ.
        bool readsThroughLinks;
    } places[] = {{"ram://", base_ / "ram", "", true},
                  {"the user's folder", data / "WyMR", "raw://" + (data / "WyMR").string() + "/", false}};
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        const fs::path& folder = place.folder;
        const auto at = [&](const char* name) { return place.prefix + name; };
        Put(folder / "real" / "a.txt", "a");
        // The act function returns true when the call worked, succeeds is the result expected of
        // it, and linkStays tells whether both links must still be there afterwards.
        const struct {
            const char* what;
            std::function<bool()> act;
            bool succeeds;
            bool linkStays;
        } cases[] = {
            {"a new file in a linked folder", [&] { return openClose(at("linkdir/new.txt"), "wb"); }, false, true},
            {"rewriting a linked file", [&] { return openClose(at("linkfile"), "wb"); }, false, true},
            {"appending to a linked file", [&] { return openClose(at("linkfile"), "ab"); }, false, true},
            {"updating a linked file", [&] { return openClose(at("linkfile"), "r+b"); }, false, true},
            {"a folder in a linked folder", [&] { return k7qFileMakeDirectory(at("linkdir/sub").c_str()) == 0; }, false,
             true},
            {"renaming into a linked folder",
             [&] { return k7qFileRename(at("real/a.txt").c_str(), at("linkdir/a.txt").c_str()) == 0; }, false, true},
            {"truncating a linked file", [&] { return k7qFileTruncate(at("linkfile").c_str(), 0) == 0; }, false, true},
            {"deleting through a linked folder", [&] { return k7qFileDelete(at("linkdir/victim.txt").c_str()) == 0; },
             false, true},
            {"reading a linked file", [&] { return openClose(at("linkfile"), "rb"); }, place.readsThroughLinks, true},
            {"reading through a linked folder", [&] { return openClose(at("linkdir/victim.txt"), "rb"); },
             place.readsThroughLinks, true},
            {"listing a linked folder",
             [&] {
                 K7qFileList* list = k7qFileListDirectory(at("linkdir").c_str());
                 if (list) k7qFileListClose(list);
                 return list != nullptr;
             },
             place.readsThroughLinks, true},
            {"deleting a linked file", [&] { return k7qFileDelete(at("linkfile").c_str()) == 0; }, true, false},
            {"removing a linked folder", [&] { return k7qFileDeleteDirectory(at("linkdir").c_str()) == 0; }, true,
             false},
        };
        for (const auto& c : cases) {
            // Puts back what an earlier case removed, so each case starts with both links.
            // symlink_status looks at the link itself; plain status would follow it to the target.
            if (!fs::is_symlink(fs::symlink_status(folder / "linkdir"))) fs::create_directory_symlink(outside, folder / "linkdir");
            if (!fs::is_symlink(fs::symlink_status(folder / "linkfile")))
                fs::create_symlink(outside / "victim.txt", folder / "linkfile");
            EXPECT_EQ(c.act(), c.succeeds) << c.what;
            // A file or folder made through a link would show up as an extra name here, and a
            // delete or rename as a missing one. The contents check below catches truncation and
            // overwriting.
            EXPECT_EQ(outsideNames(), std::vector<std::string>{"victim.txt"}) << c.what;
            EXPECT_EQ(Get(outside / "victim.txt"), "keep") << c.what;
            // False as soon as either link is gone, which is enough for the two removal cases,
            // since each removes one.
            const bool linksStay = fs::is_symlink(fs::symlink_status(folder / "linkdir")) &&
                                   fs::is_symlink(fs::symlink_status(folder / "linkfile"));
            if (c.linkStays) EXPECT_TRUE(linksStay) << c.what;
            else EXPECT_FALSE(linksStay) << c.what;
        }
        // The refused rename must also leave its source where it was.
        EXPECT_EQ(Get(folder / "real" / "a.txt"), "a");
    }

    // The folder itself may be a link: the drive's, and the application's in the data folder.
    fs::create_directory_symlink(base_ / "ram", base_ / "ramlink");
    // Ram is already active, so this moves the root but also reports an error; the next line takes
    // that error off.
    DriveSetRoot("ram://", (base_ / "ramlink").string().c_str());
    k7qFileGetError();
    EXPECT_TRUE(openClose("real/b.txt", "wb"));
    EXPECT_TRUE(fs::exists(base_ / "ram" / "real" / "b.txt"));
    fs::create_directory_symlink(data / "WyMR", data / "Linked");
    // Linked is a link beside the application's folder that leads to it, so the write arrives in
    // WyMR itself.
    EXPECT_TRUE(openClose("raw://" + (data / "Linked" / "real" / "b.txt").string(), "wb"));
    EXPECT_TRUE(fs::exists(data / "WyMR" / "real" / "b.txt"));
    // Elsewhere raw:// paths are the host's own, links and all.
    fs::create_directory_symlink(outside, base_ / "elsewhere");
    EXPECT_TRUE(openClose("raw://" + (base_ / "elsewhere" / "new.txt").string(), "wb"));
    EXPECT_TRUE(fs::exists(outside / "new.txt"));

    // The environment belongs to the whole process, so later tests would otherwise look for user
    // data in this test's folder.
    if (savedData) setenv("XDG_DATA_HOME", savedDataText.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

}  // namespace
