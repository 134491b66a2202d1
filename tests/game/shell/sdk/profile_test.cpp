// The game's player profile over the test's record stores: the factory the start-up installs,
// the game's part of the profile bytes both ways (crafted sizes included), and the texts
// the result listeners show in the SDK's message box.
#include <functional>
#include <string>
#include <vector>

#include "framework/ostrel/src/common/io/streams.h"
#include "game/clan/world/zone_model.h"
#include "game/shell/profile/profile.h"
#include "game/shell/sdk_calls.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/cache_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "tests/sdk/core/settings_fixture.h"
#include "tests/sdk/fake_gui.h"

namespace qmt::test {
namespace {

using bk::ProfileManager;
using bk::QCProfile;
using wymr::Profile;
using wymr::ProfilePtr;

// Splits each value into four bytes, highest first, so 300 becomes 00 00 01 2C. The cast to
// uint32_t keeps the shift on an unsigned number, and -1 comes out as four FF bytes, which is how
// the tests below build negative sizes.
Bytes bigEndian(std::initializer_list<int32_t> values) {
    Bytes out;
    for (int32_t v : values)
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(uint32_t(v) >> shift));
    return out;
}

// Counts upwards from first and wraps at a byte, so filler(300) runs 1 to 255, then 0, and ends on
// 44. Neighbouring bytes differ, so a block read from the wrong offset does not compare equal.
Bytes filler(size_t n, uint8_t first = 1) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t(first + i);
    return out;
}

// Takes the left side by value and appends to that copy, so operands such as head can be reused in
// several joins.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Starts the SDK's profile side without installing the game's factory. Tests that need a current
// profile call installGameProfile and selectFirstProfile themselves; the others work on a loose
// profile from newProfile.
class GameProfile : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        QCProfile::resetOnceFlags();
        ProfileManager::resetOnceFlags();
        QCProfile::init(0, 1);
        ProfileManager::init();
    }
    // Releases the current profile while ProfileManager is still up, then undoes the rest of
    // SetUp. The factory and BKLib::gui are static and would otherwise carry over into the next
    // test.
    void TearDown() override {
        wymr::releaseCurrentProfile();
        ProfileManager::shutdown();
        QCProfile::shutdown();
        ProfileManager::setProfileFactory(nullptr);
        BKLib::gui = nullptr;
        SettingsTest::TearDown();
    }
    using BKLib = bk::BKLib;

    // Calls the game's factory function directly, so it works with no factory installed. The
    // downcast relies on createProfile making a wymr::Profile, which the class name check in the
    // first test bears out.
    static ProfilePtr newProfile() { return ProfilePtr(static_cast<Profile*>(wymr::createProfile().raw())); }
    // Captures only the game's part of the profile, since writeGameData is called directly and not
    // through the SDK's own writer.
    static Bytes written(Profile& p) {
        io::DByteArrayOutputStreamPtr bytes(new io::DByteArrayOutputStream);
        p.writeGameData(bk::DataOutputStreamExPtr(new bk::DataOutputStreamEx(io::DOutputStreamPtr(bytes))));
        return bytesOf(bytes->toByteArray());
    }
    // Feeds readGameData from memory; available() on the result then tells how many bytes a read
    // left unused.
    static bk::DataInputStreamExPtr reader(const Bytes& bytes) {
        return bk::DataInputStreamExPtr(
            new bk::DataInputStreamEx(io::DInputStreamPtr(new io::DByteArrayInputStream(arrayOf(bytes)))));
    }
    // Puts the settings file where writeGameData looks for it, so a test decides what the next
    // write will pick up.
    void putSettings(const Bytes& bytes) { put(ram() / "UserDefaults.ini", bytes); }
};

TEST_F(GameProfile, TheStartUpsFactoryMakesTheRoundsProfilesCurrent) {
    EXPECT_FALSE(wymr::currentProfile());
    wymr::installGameProfile();
    wymr::selectFirstProfile();
    const ProfilePtr first = wymr::currentProfile();
    ASSERT_TRUE(first);
    // Both accessors must give the very same object, not two equal profiles.
    EXPECT_EQ(first.raw(), ProfileManager::getCurrentProfile().raw());
    wymr::selectOrCreateProfile("AppData");
    ASSERT_TRUE(wymr::currentProfile());
    // The pointer in first still holds the earlier profile, so differing addresses do mean a
    // different object.
    EXPECT_NE(wymr::currentProfile().raw(), first.raw()) << "the newer profile replaces the current one";
    // A saved player is made again through the factory when it is selected later.
    wymr::selectFirstProfile();
    // Compared with the manager's current profile and not with first, because selecting a saved
    // player builds a new object.
    EXPECT_EQ(wymr::currentProfile().raw(), ProfileManager::getCurrentProfile().raw());
    EXPECT_STREQ(wymr::currentProfile()->getClassName(), "Profile");
    wymr::releaseCurrentProfile();
    EXPECT_FALSE(wymr::currentProfile());
    EXPECT_EQ(newProfile()->newInstance()->getClassName(), std::string("Profile"));
}

TEST_F(GameProfile, WritesTheSettingsFileAfterFourSizes) {
    const ProfilePtr p = newProfile();
    // With no file the output is just the four zero sizes, 16 bytes in all.
    EXPECT_EQ(written(*p), bigEndian({0, 0, 0, 0})) << "a missing file";
    EXPECT_EQ(p->settingsSize, 0);
    // A length of 300 needs two bytes of the size field, so a wrong byte order or a size cut to
    // one byte would show.
    putSettings(filler(300));
    EXPECT_EQ(written(*p), bigEndian({300, 0, 0, 0}) + filler(300));
    EXPECT_EQ(p->settingsSize, 300);
    // The earlier write left settingsSize at 300; this one must start afresh from the file and not
    // reuse that number.
    putSettings({});
    EXPECT_EQ(written(*p), bigEndian({0, 0, 0, 0})) << "an empty file";
    // The file has to go first, as a folder cannot be created under a name that a file holds.
    fs::remove(ram() / "UserDefaults.ini");
    fs::create_directories(ram() / "UserDefaults.ini");
    EXPECT_EQ(written(*p), bigEndian({0, 0, 0, 0})) << "a folder in the file's place reads as no file";
}

TEST_F(GameProfile, ASavedProfileReadsItsSettingsBack) {
    wymr::installGameProfile();
    wymr::selectFirstProfile();
    putSettings(filler(40, 7));
    wymr::currentProfile()->saveLocal();
    // Loading into a second object proves that the bytes came through the record store and not
    // from memory left in the saving profile.
    const ProfilePtr again = newProfile();
    ASSERT_TRUE(again->loadLocal(wymr::currentProfile()->getLocalProfile()->getStoreName(), 0));
    ASSERT_TRUE(again->settingsBlock);
    EXPECT_EQ(bytesOf(again->settingsBlock), filler(40, 7));
}

// One input for readGameData and the state expected after it. The sizes are in stream order:
// settings, block 2, block 3, number of years. The blocks follow the same order without the years.
struct ReadCase {
    const char* what;
    Bytes bytes;
    uint32_t raised;  // 0: read whole
    int32_t sizes[4];
    int32_t blocks[3];  // lengths read, -1 untouched
    int32_t left;       // bytes the read leaves
};

// The stream holds four sizes, then the settings, block 2, block 3 and four bytes for each year. A
// settings size of 0 stops the read there, whatever the other sizes say, and years are read only
// when block 3 has a size. A negative or too long block size raises the end-of-file exception
// before any byte of that block is taken: with {2, -5, 0, 0} and 4 bytes, the settings take 2 and
// 2 are left. A negative year count just reads none, while 1000000 years over 4 remaining bytes
// raises and leaves all 4.
TEST_F(GameProfile, ReadsTheBlocksItsSizesAnnounce) {
    const uint32_t eof = lang::DEOFException;
    const ReadCase cases[] = {
        {"settings only", bigEndian({300, 0, 0, 0}) + filler(300), 0, {300, 0, 0, 0}, {300, -1, -1}, 0},
        {"later blocks wait for the settings size", bigEndian({0, 5, 5, 2}) + filler(20), 0, {0, 5, 5, 2},
         {-1, -1, -1}, 20},
        {"all blocks and two years", bigEndian({4, 3, 2, 2}) + filler(9) + bigEndian({1330, 1331}), 0, {4, 3, 2, 2},
         {4, 3, 2}, 0},
        {"years wait for block 3", bigEndian({4, 3, 0, 2}) + filler(7) + bigEndian({1, 2}), 0, {4, 3, 0, 2},
         {4, 3, -1}, 8},
        {"negative years read none", bigEndian({1, 1, 1, -4}) + filler(3), 0, {1, 1, 1, -4}, {1, 1, 1}, 0},
        {"a negative settings size", bigEndian({-1, 0, 0, 0}) + filler(8), eof, {-1, 0, 0, 0}, {-1, -1, -1}, 8},
        {"a settings size past the end", bigEndian({10, 0, 0, 0}) + filler(5), eof, {10, 0, 0, 0}, {-1, -1, -1}, 5},
        {"a huge settings size", bigEndian({0x7fffffff, 0, 0, 0}), eof, {0x7fffffff, 0, 0, 0}, {-1, -1, -1}, 0},
        {"a negative block 2", bigEndian({2, -5, 0, 0}) + filler(4), eof, {2, -5, 0, 0}, {2, -1, -1}, 2},
        {"block 3 past the end", bigEndian({1, 1, 9, 0}) + filler(4), eof, {1, 1, 9, 0}, {1, 1, -1}, 2},
        {"years past the end", bigEndian({1, 1, 1, 1000000}) + filler(3) + bigEndian({5}), eof, {1, 1, 1, 1000000},
         {1, 1, 1}, 4},
        {"sizes cut short", bigEndian({4, 0}), eof, {4, 0, 0, 0}, {-1, -1, -1}, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ProfilePtr p = newProfile();
        const bk::DataInputStreamExPtr in = reader(c.bytes);
        EXPECT_EQ(raised([&] { p->readGameData(in, 1); }), c.raised);
        // Here the stream ends after two of the four sizes, so the size fields are not compared;
        // the blocks and the bytes left still are. Comparing with a std::string makes this a test
        // of the text and not of pointers.
        if (c.what != std::string("sizes cut short")) {
            EXPECT_EQ(p->settingsSize, c.sizes[0]);
            EXPECT_EQ(p->block2Size, c.sizes[1]);
            EXPECT_EQ(p->block3Size, c.sizes[2]);
            EXPECT_EQ(p->yearCount, c.sizes[3]);
        }
        const lang::DbyteArrayPtr* blocks[] = {&p->settingsBlock, &p->block2, &p->block3};
        for (int b = 0; b < 3; ++b) {
            // A null block counts as -1, which keeps a block that was not read apart from one read
            // with length 0.
            const int32_t length = *blocks[b] ? (*blocks[b])->length() : -1;
            EXPECT_EQ(length, c.blocks[b]) << b;
        }
        EXPECT_EQ(in->available(), c.left);
    }
}

// A size of 0 skips a block without clearing it. After the second read the settings are the new 9,
// 10, 11, but block 2 still has its 2 old bytes, so a block being present does not mean that the
// latest read announced it.
TEST_F(GameProfile, AReadKeepsWhatItDoesNotReplace) {
    const ProfilePtr p = newProfile();
    p->readGameData(reader(bigEndian({2, 2, 0, 0}) + filler(4)), 1);
    ASSERT_TRUE(p->block2);
    p->readGameData(reader(bigEndian({3, 0, 0, 0}) + filler(3, 9)), 1);
    EXPECT_EQ(bytesOf(p->settingsBlock), filler(3, 9));
    ASSERT_TRUE(p->block2) << "block 2 of the earlier read stays";
    EXPECT_EQ(p->block2->length(), 2);
}

TEST_F(GameProfile, TheSdkLoaderTurnsACraftedSizeIntoAFailedLoad) {
    const ProfilePtr p = newProfile();
    // The game's part comes last in the profile bytes, and with no settings file it is the 16
    // bytes of four zero sizes. Cutting that tail off leaves a valid SDK head to which other game
    // parts can be joined.
    const Bytes sdkPart = bytesOf(p->toProfileBytes(false));
    const Bytes own = bigEndian({0, 0, 0, 0});
    ASSERT_GE(sdkPart.size(), own.size());
    const Bytes head(sdkPart.begin(), sdkPart.end() - own.size());
    // A good size must load first; this shows that the head was cut at the right place, so the two
    // failures below come from the sizes alone.
    EXPECT_TRUE(p->readProfile(reader(head + bigEndian({3, 0, 0, 0}) + filler(3)), false));
    // The exception that readGameData raises for such a size must end inside readProfile as a
    // false result and not reach the caller.
    EXPECT_FALSE(p->readProfile(reader(head + bigEndian({-300, 0, 0, 0})), false));
    EXPECT_FALSE(p->readProfile(reader(head + bigEndian({1 << 30, 0, 0, 0}) + filler(3)), false));
}

TEST_F(GameProfile, ACacheLoadTakesOverTheCacheFolder) {
    const ProfilePtr p = newProfile();
    // A recognisable starting value, so that both an unchanged and a replaced root can be told
    // apart.
    wymr::downloadedDataRoot = "kept/";
    bk::CacheManager::init();
    EXPECT_NO_THROW(p->onCacheLoaded(0));
    EXPECT_EQ(wymr::downloadedDataRoot, "kept/") << "a failed load keeps the data root";
    EXPECT_NO_THROW(p->onCacheLoaded(1));
    EXPECT_EQ(wymr::downloadedDataRoot, utf8(bk::CacheManager::getCacheDir()));
    EXPECT_NE(wymr::downloadedDataRoot, "kept/");
    bk::CacheManager::release();
    // The data root is a global and outlives this test.
    wymr::downloadedDataRoot.clear();
}

bk::HighscoreItem* item(const char* name, const char* shown, int64_t score, int32_t rank) {
    auto* i = new bk::HighscoreItem;
    i->name = str(name);
    i->displayText = str(shown);
    i->score = score;
    i->rank = rank;
    return i;
}

// One listener call with the title and text it should show. The title is normally the listener's
// own name, but onContentDownloaded reports under onDownloadContentResult.
struct ListenerCase {
    const char* title;
    std::function<void(Profile&)> call;
    const char* text;
};

TEST_F(GameProfile, ListenersShowTheirOutcome) {
    auto* gui = new FakeGui;
    BKLib::gui = gui;
    // Gives one key a text and leaves the other without, so the cases can show both lookups: a
    // known key gives "Server down", an unknown one gives "null".
    BKLib::setProperty(str("ERR_SERVER"), str("Server down"));
    const lang::DStringPtr key = str("ERR_SERVER"), absent = str("NO_SUCH_KEY");
    bk::HighscoreItemArray noScores(new lang::DArrayOf<bk::HighscoreItem>(0));
    bk::HighscoreItemArray twoScores(new lang::DArrayOf<bk::HighscoreItem>(2));
    twoScores->setElementAt(0, item("ann", "Ann", 1200, 1));
    twoScores->setElementAt(1, item("bo", "Bo", 900, 2));
    lang::DintArrayPtr positions(new lang::DintArray(2));
    positions->data()[0] = 3, positions->data()[1] = -1;
    // The elements are signed bytes, so the last one must print as -1 and not as 255.
    lang::DbyteArrayPtr flags(new lang::DbyteArray(3));
    flags->data()[0] = 0, flags->data()[1] = 100, flags->data()[2] = -1;
    lang::DStringArrayPtr texts(new lang::DStringArray(2));
    texts[0] = str("a.sav");
    texts[1] = str("b.sav");
    // The error code alone picks between "Completed!" and "Failed!": a false result with code 0 is
    // still completed. Lists keep the separator after their last entry. The listeners differ on
    // errors: onSyncAchievementsResult shows the key itself, and onGetServerTimeResult drops the
    // text for a null key where onRefreshResult prints "null". The time is shown as its low 32
    // bits, signed, so 0x1FFFFFFFF reads -1.
    const ListenerCase cases[] = {
        {"onGetServerScoresResult", [&](Profile& p) { p.onGetServerScoresResult(noScores, nullptr, 0, key); },
         "Completed! Server scores: "},
        {"onGetServerScoresResult", [&](Profile& p) { p.onGetServerScoresResult(twoScores, nullptr, 0, key); },
         "Completed! Server scores: name = ann, displayText = Ann, score = 1200, rank = 1; "
         "name = bo, displayText = Bo, score = 900, rank = 2; "},
        {"onGetServerScoresResult", [&](Profile& p) { p.onGetServerScoresResult(nullptr, nullptr, 4, key); },
         "Failed! Error 4: Server down"},
        {"onIsServerSaveExistsResult", [&](Profile& p) { p.onIsServerSaveExistsResult(false, nullptr, 7, absent); },
         "Failed! Error 7: null"},
        {"onIsServerSaveExistsResult", [&](Profile& p) { p.onIsServerSaveExistsResult(true, nullptr, 0, key); },
         "Completed! Result is true"},
        {"onLoadFromServerResult", [&](Profile& p) { p.onLoadFromServerResult(false, nullptr, 0, key); },
         "Completed! Result is false"},
        {"onSubmitServerScoresResult", [&](Profile& p) { p.onSubmitServerScoresResult(positions, nullptr, 0, key); },
         "Completed! Scores positions positions: 3, -1, "},
        {"onSyncAchievementsResult", [&](Profile& p) { p.onSyncAchievementsResult(flags, nullptr, 0, key); },
         "Completed! Achievements: 0, 100, -1, "},
        {"onSyncAchievementsResult", [&](Profile& p) { p.onSyncAchievementsResult(nullptr, nullptr, 2, key); },
         "Failed! Error 2: ERR_SERVER"},
        {"onGetServerTimeResult", [&](Profile& p) { p.onGetServerTimeResult(0x1FFFFFFFFll, nullptr, 0, key); },
         "getServerTime success!\ntimestamp: -1"},
        {"onGetServerTimeResult", [&](Profile& p) { p.onGetServerTimeResult(0, nullptr, 5, nullptr); },
         "Failed! Error 5"},
        {"onGetServerTimeResult", [&](Profile& p) { p.onGetServerTimeResult(0, nullptr, 5, key); },
         "Failed! Error 5: Server down"},
        {"onRefreshResult", [&](Profile& p) { p.onRefreshResult(nullptr, 1, nullptr); }, "Failed! Error 1: null"},
        {"onListContentResult", [&](Profile& p) { p.onListContentResult(texts, nullptr, 0, key); },
         "Completed! List content: a.sav, b.sav, "},
        {"onDownloadContentResult", [&](Profile& p) { p.onDownloadContentResult(nullptr, nullptr, 0, key); },
         "Completed!"},
        {"onDownloadContentResult", [&](Profile& p) { p.onContentDownloaded(nullptr, nullptr, 0, key); },
         "Completed!"},
        {"onSubmitAdDataResult", [&](Profile& p) { p.onSubmitAdDataResult(nullptr, 0, key); }, "Completed!"},
        {"onSaveToServerResult", [&](Profile& p) { p.onSaveToServerResult(nullptr, 0, key); }, "Completed!"},
        {"onDeleteServerSaveResult", [&](Profile& p) { p.onDeleteServerSaveResult(nullptr, 0, key); }, "Completed!"},
        {"onSyncToServerResult", [&](Profile& p) { p.onSyncToServerResult(nullptr, 0, key); }, "Completed!"},
        {"onUploadContentResult", [&](Profile& p) { p.onUploadContentResult(nullptr, 0, key); }, "Completed!"},
        {"onOpenContentResult", [&](Profile& p) { p.onOpenContentResult(nullptr, 0, key); }, "Completed!"},
        {"onPasswordRecoveryResult", [&](Profile& p) { p.onPasswordRecoveryResult(nullptr, 0, key); }, "Completed!"},
    };
    const ProfilePtr p = newProfile();
    for (const ListenerCase& c : cases) {
        // One profile and one GUI serve all the cases, so the list is emptied to make the count
        // below belong to this call alone.
        gui->messages.clear();
        c.call(*p);
        ASSERT_EQ(gui->messages.size(), 1u) << c.text;
        EXPECT_EQ(utf8(gui->messages[0].title), c.title) << c.text;
        EXPECT_EQ(utf8(gui->messages[0].text), c.text);
    }
}

TEST_F(GameProfile, MissingArraysAndGuiRaiseTheNullPointerException) {
    const ProfilePtr p = newProfile();
    const lang::DStringPtr key = str("K");
    EXPECT_EQ(raised([&] { p->onRefreshResult(nullptr, 0, key); }), lang::DNullPointerException) << "no GUI";
    // From here on a GUI is present, so an exception can only come from the arrays.
    BKLib::gui = new FakeGui;
    // An array of length 1 whose single element was never set, to reach the null item inside a
    // list that itself exists.
    bk::HighscoreItemArray holed(new lang::DArrayOf<bk::HighscoreItem>(1));
    // All of these pass error code 0, because only the success path reads the array; with a
    // non-zero code a null array merely gives the "Failed!" text.
    const std::function<void()> calls[] = {
        [&] { p->onGetServerScoresResult(nullptr, nullptr, 0, key); },
        [&] { p->onGetServerScoresResult(holed, nullptr, 0, key); },
        [&] { p->onSubmitServerScoresResult(nullptr, nullptr, 0, key); },
        [&] { p->onSyncAchievementsResult(nullptr, nullptr, 0, key); },
        [&] { p->onListContentResult(nullptr, nullptr, 0, key); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(raised(calls[i]), lang::DNullPointerException) << i;
}

}  // namespace
}  // namespace qmt::test
