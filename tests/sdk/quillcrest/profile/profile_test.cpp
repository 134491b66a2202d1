// Player profiles over the test's record stores: the local store and its record, the player
// list with its limits, once-flags, promo and bonus answers without a network, the links
// and the install time.
#include <string>
#include <vector>

#include "framework/ostrel/src/common/microedition/midlet/midlet.h"
#include "sdk/core/analytics/src/common/analytics/analytics.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_statics.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "tests/sdk/core/settings_fixture.h"

namespace qmt::test {
namespace {

using bk::BKLib;
using bk::LocalProfileImpl;
using bk::ProfileManager;
using bk::QCProfile;

// Every TestProfile hook writes here. It is a global because profiles are made through a plain
// function pointer and cannot be handed a fixture member. SetUp empties it, and tests clear it
// again where earlier "started" lines would get in the way of a comparison.
std::vector<std::string> profileJournal;

// Turns the callbacks of a profile into short text lines, so a test can check with one vector
// comparison which hooks ran, in what order and with what arguments. The strings are compared
// literally; changing their wording breaks the tests.
class TestProfile final : public QCProfile {
public:
    QMT_CLASS_NAME(TestProfile)
    void onHook27() override {}
    void onHook28() override {}
    void onHook29() override {}
    void onStarted() override { profileJournal.push_back("started " + std::to_string(getSlotIndex())); }
    void onPlatformStopped() override { profileJournal.push_back("stopped " + std::to_string(getSlotIndex())); }
    // The bytes go out without a length in front, so they are simply what follows the profile's
    // own fields at the end of the record.
    void writeGameData(const bk::DataOutputStreamExPtr& out) override {
        for (uint8_t b : gameData) out->write(b);
    }
    // Notes the version and how many bytes are left without consuming them. The count shows that
    // the profile stopped reading exactly where the game data begins: one trailing byte in a
    // version 1 record gives "game data v1 1".
    void readGameData(const bk::DataInputStreamExPtr& in, int32_t version) override {
        profileJournal.push_back("game data v" + std::to_string(version) + " " + std::to_string(in->available()));
    }
    void onMoreGamesResult(int32_t code, const lang::DStringPtr&) override {
        profileJournal.push_back("more games " + std::to_string(code));
    }
    void onConstantsReceived(bool ok) override { profileJournal.push_back(ok ? "constants ok" : "constants failed"); }
    void onInstallTime(int64_t t) override { profileJournal.push_back("install " + std::to_string(t)); }
    Bytes gameData;
};

// A concrete midlet for the tests that need one to be set; its life-cycle calls do nothing.
struct QuietMidlet final : microedition::midlet::DMIDlet {
    void destroyApp(bool) override {}
    void pauseApp() override {}
    void startApp() override {}
    void tick(int32_t) override {}
};

// Gives a new profile on each call, so two calls never share in-memory data, and whatever a second
// profile knows must have come from a store.
bk::QCProfilePtr makeProfile() { return bk::QCProfilePtr(new TestProfile); }

class Profiles : public SettingsTest {
protected:
    // The base fixture goes first. Once-flags and the factory are static state that would
    // otherwise carry over from the test before. The last call sets zero achievement flags and
    // data version 3, the numbers the expected records below are built on.
    void SetUp() override {
        SettingsTest::SetUp();
        profileJournal.clear();
        // The game id becomes part of the store names: 9 gives "bk9_plr" for the player list and
        // "bk9_plr-4" for slot 4.
        BKLib::gameId = 9;
        BKLib::wapEnabled = false;
        QCProfile::resetOnceFlags();
        ProfileManager::resetOnceFlags();
        ProfileManager::setProfileFactory(&makeProfile);
        QCProfile::init(0, 3);
    }
    // Undoes SetUp in reverse: the manager, which has a current profile, is shut down before the
    // state shared by profiles, and the base fixture goes last.
    void TearDown() override {
        ProfileManager::shutdown();
        QCProfile::shutdown();
        ProfileManager::setProfileFactory(nullptr);
        SettingsTest::TearDown();
    }
    static void set(const char* key, const char* value) { BKLib::setProperty(str(key), str(value)); }
    // Shows a null pointer as "<null>", which keeps it apart from an empty string and from the
    // stored word "null".
    static std::string text(const lang::DStringPtr& s) { return s ? utf8(s) : "<null>"; }
    // Reads a whole record store as raw bytes. A null stream gives an empty result, and a negative
    // read ends the loop.
    Bytes store(const std::string& name) {
        bk::DataInputStreamExPtr in = bk::Utils::readRecordStore(str(name.c_str()));
        Bytes out;
        for (int b; in && (b = in->read()) >= 0;) out.push_back(static_cast<uint8_t>(b));
        return out;
    }
    // Puts a semicolon after each name, so an empty name stays visible: "Ann;;Cy;" is three
    // players.
    static std::string names() {
        std::string out;
        for (int i = 0; i < ProfileManager::getPlayerCount(); ++i) out += text(ProfileManager::getPlayerName(i)) + ";";
        return out;
    }
};

// Entries are kept under the key with "_9dTyU89_" in front, and the first character of the value
// is the flag given to the put call. "abc" put with true is held as "1abc"; getString takes the
// flag off again, while getText shows the raw form.
TEST_F(Profiles, LocalStoreFlagsNullAndRawAccess) {
    LocalProfileImpl p;
    p.putString(str("name"), str("abc"), true);
    p.putString(str("gone"), lang::DStringPtr(), false);
    p.putInt(str("n"), -12, false);
    p.putBool(str("b"), true, true);
    EXPECT_EQ(text(p.getString(str("name"))), "abc");
    EXPECT_EQ(text(p.getText(str("_9dTyU89_name"))), "1abc");
    // A null string is stored as the word "null", not left out, so reading it back gives four
    // letters and no null pointer.
    EXPECT_EQ(text(p.getString(str("gone"))), "null");
    EXPECT_EQ(text(p.getText(str("_9dTyU89_gone"))), "0null");
    EXPECT_EQ(p.getInt(str("n"), 5), -12);
    // "abc" is no number, so the default 5 comes back, just as for an absent key.
    EXPECT_EQ(p.getInt(str("name"), 5), 5);
    EXPECT_EQ(p.getInt(str("absent"), 5), 5);
    EXPECT_EQ(text(p.getText(str("_9dTyU89_b"))), "11");
    // This key lacks the prefix, so getKeys does not count it, although its value starts with 1.
    // That leaves four prefixed keys, two of which ("name" and "b") carry the flag 1.
    p.putText(str("other"), str("1x"));
    EXPECT_EQ(p.getKeys(false)->size(), 4);
    EXPECT_EQ(p.getKeys(true)->size(), 2);
    // Putting a null text removes the entry, so the read after it gives a null pointer and not
    // "null".
    p.putText(str("_9dTyU89_n"), lang::DStringPtr());
    EXPECT_EQ(text(p.getString(str("n"))), "<null>");
    EXPECT_EQ(p.getSlotIndex(), -1);
}

// With nothing stored, the record is three four-byte integers, the data version 3, an entry count
// of 0 and a flag count of 0, and then the game's own byte.
TEST_F(Profiles, EmptyRecordIsTwelveBytesBeforeTheGameData) {
    auto profile = lang::DPtr<TestProfile>(new TestProfile);
    profile->gameData = {0xAB};
    EXPECT_EQ(bytesOf(profile->toProfileBytes(false)), (Bytes{0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB}));

    // The flag count and version are shared, so this must run before the profile is made: the
    // record then starts with 4 and ends with two flag bytes.
    QCProfile::init(2, 4);
    auto withFlags = lang::DPtr<TestProfile>(new TestProfile);
    withFlags->putLocalString(str("k"), str("v"), false);
    // The server copy leaves local entries out; masked "k" and "0v" XOR 32.
    EXPECT_EQ(bytesOf(withFlags->toProfileBytes(true)), (Bytes{0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0}));
    // Masked text is written as hex digits behind a two-byte length. "k" is 0x6B, XOR 0x20 gives
    // 0x4B, written as "4B" with length 2; "0v" becomes 0x10 0x56, written as "1056" with length
    // 4.
    EXPECT_EQ(bytesOf(withFlags->toProfileBytes(false)),
              (Bytes{0, 0, 0, 4, 0, 0, 0, 1, 0, 2, '4', 'B', 0, 4, '1', '0', '5', '6', 0, 0, 0, 2, 0, 0}));
}

TEST_F(Profiles, LoadingDifferentFlagsMergesAndClearsTheSyncMark) {
    QCProfile::init(3, 1);
    auto profile = lang::DPtr<TestProfile>(new TestProfile);
    profile->getLocalProfile()->mergeAchievementFlags(lang::DbyteArrayPtr(new lang::DbyteArray{1, 0, 0}));
    profile->putLocalString(str("V3_PROFILE_ACH_SYNCD"), str("1"), false);
    // Version 1, no entries, three flags (0, 2, 1) and one byte of game data.
    const Bytes record = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 1, 9};
    io::DInputStreamPtr raw(new io::DByteArrayInputStream(arrayOf(record)));
    EXPECT_TRUE(profile->readProfile(bk::DataInputStreamExPtr(new bk::DataInputStreamEx(raw)), false));
    // Flags are joined, not replaced. The first stays 1 from the profile, the third is set by the
    // record, and the 2 in the middle does not count as set.
    EXPECT_EQ(bytesOf(profile->getAchievementFlags()), (Bytes{1, 0, 1}));
    // The first 0 is the entry's flag, the second its value: the mark went from "1" to "0" because
    // the merge changed something.
    EXPECT_EQ(text(profile->getLocalProfile()->getText(str("_9dTyU89_V3_PROFILE_ACH_SYNCD"))), "00");
    EXPECT_EQ(profileJournal, (std::vector<std::string>{"game data v1 1"}));

    // Same flags leave the mark alone; a null stream and a cut record fail.
    profile->putLocalString(str("V3_PROFILE_ACH_SYNCD"), str("1"), false);
    profile->mergeAchievementFlags(lang::DbyteArrayPtr(new lang::DbyteArray{1, 0, 1}));
    EXPECT_EQ(text(profile->getLocalString(str("V3_PROFILE_ACH_SYNCD"))), "1");
    EXPECT_FALSE(profile->readProfile(bk::DataInputStreamExPtr(), false));
    // Six bytes hold the version but only half of the entry count, so the read must fail and not
    // take the count as zero.
    io::DInputStreamPtr cut(new io::DByteArrayInputStream(arrayOf(Bytes{0, 0, 0, 1, 0, 0})));
    EXPECT_FALSE(profile->readProfile(bk::DataInputStreamExPtr(new bk::DataInputStreamEx(cut)), false));
}

// A slot number picks the store. Reading back through a new profile proves that the values come
// from the record, since the first object's memory is not shared.
TEST_F(Profiles, SlotStoresRoundTripAndBadFilesFail) {
    auto profile = makeProfile();
    profile->setSlot(str("Ann"), 4);
    profile->putLocalInt(str("gold"), 250, true);
    profile->saveLocal();
    // Each text takes two bytes of length and two hex digits per character. "gold" and "1250"
    // (flag 1, value 250) thus need 10 bytes each, and the record is 32 bytes long.
    EXPECT_EQ(utf8(profile->getLocalProfile()->getStoreName()), "bk9_plr-4");
    // Version, count, "gold" and "1250" masked, flag count.
    EXPECT_EQ(store("bk9_plr-4").size(), 4u + 4 + 10 + 10 + 4);

    auto again = makeProfile();
    EXPECT_TRUE(again->loadLocal(str("Ann"), 4));
    EXPECT_EQ(again->getLocalInt(str("gold"), 0), 250);
    EXPECT_FALSE(makeProfile()->loadLocal(str("Bob"), 5));
    // A record that breaks off in the entry count fails to load, like the slot without any store
    // above.
    bk::Utils::writeRecordStore(str("bk9_plr-6"), arrayOf(Bytes{0, 0, 0, 3, 0x7F}));
    EXPECT_FALSE(makeProfile()->loadLocal(str("Cy"), 6));
}

// addPlayer returns the new row's index, or -1 for a name already in the list or a null name. A
// successful add also makes the player current, which stops the profile that was current before;
// refused adds leave no journal lines.
TEST_F(Profiles, AddAndSelectPlayers) {
    ProfileManager::init();
    EXPECT_EQ(ProfileManager::getPlayerCount(), 0);
    EXPECT_EQ(ProfileManager::getCurrentPlayerIndex(), -1);
    EXPECT_EQ(ProfileManager::addPlayer(str("Ann")), 0);
    EXPECT_EQ(ProfileManager::addPlayer(str("Ann")), -1);
    EXPECT_EQ(ProfileManager::addPlayer(lang::DStringPtr()), -1);
    EXPECT_EQ(ProfileManager::addPlayer(str("Bo")), 1);
    EXPECT_EQ(ProfileManager::getCurrentPlayerIndex(), 1);
    EXPECT_EQ(profileJournal, (std::vector<std::string>{"started 0", "stopped 0", "started 1"}));
    // Count 2, rows ("0", "Ann") and ("1", "Bo") as masked strings, current index 1.
    EXPECT_EQ(store("bk9_plr"), (Bytes{0, 0, 0, 2, 0, 2, '1', '0', 0, 6, '6', '1', '4', 'E', '4', 'E', 0, 2, '1', '1',
                                       0, 4, '6', '2', '4', 'F', 0, 0, 0, 1}));
    // Selecting the current player again is refused like an index past the end, so false does not
    // always mean that the player is unknown.
    EXPECT_FALSE(ProfileManager::selectPlayer(1));
    EXPECT_FALSE(ProfileManager::selectPlayer(2));
    EXPECT_TRUE(ProfileManager::selectPlayer(0));
    EXPECT_EQ(ProfileManager::getCurrentPlayerIndex(), 0);
    // The current player's profile is handed out as the same object, so there are never two
    // diverging copies of it; another player's profile is loaded from its slot.
    EXPECT_EQ(ProfileManager::loadProfile(0).raw(), ProfileManager::getCurrentProfile().raw());
    auto other = ProfileManager::loadProfileByName(str("Bo"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->getSlotIndex(), 1);
    EXPECT_FALSE(ProfileManager::loadProfileById(7));

    // Rows are only appended, so each returned index equals i. Twenty players are the limit, and
    // the next add is refused.
    for (int i = 2; i < 20; ++i) EXPECT_EQ(ProfileManager::addPlayer(str(("P" + std::to_string(i)).c_str())), i);
    EXPECT_EQ(ProfileManager::addPlayer(str("Extra")), -1);
    EXPECT_EQ(ProfileManager::nextPlayerId(), 20);

    // The next start re-selects the last current player from its slot store.
    ProfileManager::shutdown();
    profileJournal.clear();
    ProfileManager::init();
    EXPECT_EQ(ProfileManager::getPlayerCount(), 20);
    EXPECT_EQ(ProfileManager::getCurrentPlayerIndex(), 19);
    // The slot is read before the profile starts, and "v3 0" says data version 3 with no game
    // bytes.
    EXPECT_EQ(profileJournal, (std::vector<std::string>{"game data v3 0", "started 19"}));
}

TEST_F(Profiles, LostSlotsAreAddedAgainAndIdsAreNotReused) {
    // Writes a player list by hand in the manager's own layout: row count, then id and name per
    // row as masked strings, then the current index. This allows lists that addPlayer would not
    // produce.
    auto put = [&](std::vector<std::pair<const char*, const char*>> rows, int current) {
        qmt::io::DByteArrayOutputStreamPtr bytes(new qmt::io::DByteArrayOutputStream);
        bk::DataOutputStreamExPtr out(new bk::DataOutputStreamEx(qmt::io::DOutputStreamPtr(bytes)));
        out->writeInt(static_cast<int>(rows.size()));
        for (auto [id, name] : rows) out->writeMaskedString(str(id)), out->writeMaskedString(str(name));
        out->writeInt(current);
        bk::Utils::writeRecordStore(str("bk9_plr"), bytes->toByteArray());
    };
    // No slot stores exist for these rows. The highest readable id is 5, so the player added in
    // place of the lost one gets id 6 and, as fourth row, index 3.
    put({{"0", "Ann"}, {"5", ""}, {"x", "Cy"}}, 1);
    ProfileManager::init();
    // Slot 5 is gone and its name empty: a new "PLAYER" with the next id becomes current.
    EXPECT_EQ(names(), "Ann;;Cy;PLAYER;");
    EXPECT_EQ(ProfileManager::getCurrentPlayerIndex(), 3);
    EXPECT_EQ(ProfileManager::getCurrentProfile()->getSlotIndex(), 6);
    // A row whose id is no number counts as -1 and is re-added only under a new name.
    EXPECT_FALSE(ProfileManager::selectPlayer(2));
    EXPECT_EQ(names(), "Ann;;Cy;PLAYER;");
    ProfileManager::shutdown();

    // Nine rows are promised and none follow: the list counts as empty.
    bk::Utils::writeRecordStore(str("bk9_plr"), arrayOf(Bytes{0, 0, 0, 9}));
    ProfileManager::init();
    EXPECT_EQ(ProfileManager::getPlayerCount(), 0);
    ProfileManager::setProfileFactory(nullptr);
    // Without a factory no profile can be made, and addPlayer raises instead of returning -1.
    EXPECT_EQ(raised([] { ProfileManager::addPlayer(str("Dee")); }), lang::DRuntimeException);
}

TEST_F(Profiles, FeatureFlagsWithoutAndWithACurrentProfile) {
    // No supported network kinds in this build: the settings leave the mask alone.
    set("BK-ach", "1");
    QCProfile::readFeatureFlags();
    EXPECT_EQ(QCProfile::getFeatureMask(), 0);
    EXPECT_FALSE(QCProfile::isFeatureEnabled(QCProfile::kAchievements));
    // The mask is set directly. A query for several flags is true only if all of them are set, so
    // SMS with bonuses passes and SMS with info does not.
    bk::profileStatics().featureMask = QCProfile::kSms | QCProfile::kBonuses;
    EXPECT_TRUE(QCProfile::isFeatureEnabled(QCProfile::kSms));
    EXPECT_TRUE(QCProfile::isFeatureEnabled(QCProfile::kSms | QCProfile::kBonuses));
    EXPECT_FALSE(QCProfile::isFeatureEnabled(QCProfile::kSms | QCProfile::kInfo));
    ProfileManager::init();
    ProfileManager::addPlayer(str("Ann"));
    // An unavailable player service clears the mask; mapped flags ask the empty network set.
    EXPECT_TRUE(ProfileManager::getCurrentProfile()->isPlatformStarted());
    // Even a bit put in by hand no longer counts once there is a current profile; compare the same
    // query above, which was true.
    bk::profileStatics().featureMask = QCProfile::kSms;
    for (int64_t flag : {QCProfile::kSms, QCProfile::kAchievements, QCProfile::kBonuses, int64_t{0x3}})
        EXPECT_FALSE(QCProfile::isFeatureEnabled(flag)) << flag;
}

// The answers arrive although nothing can be sent: code 1002, a null own code and "off". A caller
// waiting for its callback is therefore not left hanging, and the bonus request adds no line.
TEST_F(Profiles, AutoLoginOncePerProcessAndPromoAnswersWithoutANetwork) {
    auto profile = makeProfile();
    profile->autoLogin();
    EXPECT_TRUE(bk::profileStatics().autoLoginTried);
    profile->autoLogin();

    std::vector<std::string> heard;
    profile->setPromocodeResultListener([&](int32_t code) { heard.push_back("code " + std::to_string(code)); });
    profile->activatePromocode(str("ABC"), false, true, true);
    profile->getOwnPromocode(true, true, [&](const lang::DStringPtr& s) { heard.push_back("own " + text(s)); });
    profile->checkOwnPromocodeActivated(true, true, [&](bool b) { heard.push_back(b ? "on" : "off"); });
    profile->getBonuses(0, true, true);
    // The activation check asks for the own code, which never comes: not activated.
    EXPECT_EQ(heard, (std::vector<std::string>{"code 1002", "own <null>", "off"}));

    BKLib::putStoredProperty(str("_PROMOC_OWN_"), str("MINE"));
    heard.clear();
    profile->checkOwnPromocodeActivated(true, true, [&](bool b) { heard.push_back(b ? "on" : "off"); });
    // The stored own code is tried, and without a network it is not activated.
    EXPECT_EQ(heard, (std::vector<std::string>{"off"}));
    // A stored activation mark is enough to answer "on". The list is not cleared here, so the
    // "off" from the call before stays in front.
    BKLib::putStoredBool(str("_PROMOC-ACTTD_"), true);
    profile->checkOwnPromocodeActivated(true, true, [&](bool b) { heard.push_back(b ? "on" : "off"); });
    EXPECT_EQ(heard, (std::vector<std::string>{"off", "on"}));
}

// Each character of the setting switches the link at that index. "01" turns on link 1 alone;
// indexes outside the text, 2 and -1, are off. The expected values follow "01" and not "001",
// which would turn on link 2.
TEST_F(Profiles, SocialLinksAndMoreGames) {
    set("SSLST", "01");
    set("SSLSTRU", "001");
    // SetUp turned WAP off, and that alone keeps link 1 off despite its setting.
    EXPECT_FALSE(makeProfile()->isSocialLinkEnabled(1));
    BKLib::wapEnabled = true;
    auto profile = makeProfile();
    const std::pair<int, bool> cases[] = {{0, false}, {1, true}, {2, false}, {-1, false}};
    for (auto [n, want] : cases) EXPECT_EQ(profile->isSocialLinkEnabled(n), want) << n;

    // Each placeholder is replaced wherever it stands, which is why the check code for the doubled
    // one is expected twice.
    EXPECT_EQ(utf8(QCProfile::expandLinkPlaceholders(str("http://g.invalid/?l=[L]&p=[P]&s=[S]&c=[PP][PP]"))),
              "http://g.invalid/?l=&p=&s=&c=" + utf8(bk::CRC32::checkCode(arrayOf(""))) +
                  utf8(bk::CRC32::checkCode(arrayOf(""))));
    EXPECT_EQ(utf8(QCProfile::toFacebookAppLink(str("https://www.facebook.com/x"))), "https://www.facebook.com/x");

    // Called with neither a midlet nor an address set; this gives the 1002 in the journal below.
    profile->openMoreGames();
    bk::Utils::setMidlet(lang::DPtr<microedition::midlet::DMIDlet>(new QuietMidlet));
    profile->openSocialLink(1);
    set("MGU", "http://g.invalid/?l=[L]");
    QCProfile::init(0, 3);
    EXPECT_TRUE(QCProfile::isMoreGamesAvailable());
    // No launcher extension opens pages here: the refusal reaches the game.
    profile->openMoreGames();
    EXPECT_EQ(profileJournal, (std::vector<std::string>{"more games 1002", "more games 1"}));
    // The midlet is global, and this fixture's TearDown does not reset it, so the test takes it
    // away itself.
    bk::Utils::setMidlet(nullptr);
    microedition::midlet::DMIDlet::releaseCurrent();
}

TEST_F(Profiles, InstallTimeRepliesKeepTheEarliestTime) {
    set("REQ_APP_INST_T", "1");
    ProfileManager::init();
    ProfileManager::addPlayer(str("Ann"));
    profileJournal.clear();
    auto stored = [] { return text(BKLib::getStoredProperty(str("APP_INST_T"))); };
    // None of these replies is stored: empty text, a number behind other words, a plain word, a
    // negative number and zero.
    for (const char* reply : {"", "Error 1400000000", "soon", "-5", "0"}) {
        QCProfile::onInstallTimeReply(arrayOf(reply));
        EXPECT_EQ(stored(), "<null>") << reply;
    }
    QCProfile::onInstallTimeReply(arrayOf("1400000000"));
    EXPECT_EQ(stored(), "1400000000");
    EXPECT_TRUE(BKLib::getStoredBool(str("APP_INST_T_DONE"), false));
    // A later time is ignored and an earlier one replaces the stored one. The hook runs only when
    // the stored time changes, so 1500000000 has no journal line.
    QCProfile::setInstallTime(1500000000);
    EXPECT_EQ(stored(), "1400000000");
    QCProfile::setInstallTime(1300000000);
    EXPECT_EQ(stored(), "1300000000");
    EXPECT_EQ(profileJournal, (std::vector<std::string>{"install 1400000000", "install 1300000000"}));
    set("REQ_APP_INST_T", "0");
    // With the setting at 0 even an earlier time is not taken.
    QCProfile::setInstallTime(1200000000);
    EXPECT_EQ(stored(), "1300000000");
}

TEST_F(Profiles, PlatformStartsOnceAndItsPropertiesLiveInTheLocalStore) {
    auto profile = makeProfile();
    // Before initPlatform a profile already has a platform, but what is put into its properties
    // stays out of the local store.
    const bk::quillcrest::QuillcrestPlatformPtr inMemory = profile->getPlatform();
    ASSERT_TRUE(inMemory);
    inMemory->getParentProperties()->setBool(str("__atlgn_prcssng__"), true);
    EXPECT_TRUE(inMemory->getParentProperties()->getBool(str("__atlgn_prcssng__"), false));
    EXPECT_FALSE(profile->getLocalString(str("__atlgn_prcssng__")));

    profile->initPlatform();
    const bk::quillcrest::QuillcrestPlatformPtr started = profile->getPlatform();
    EXPECT_NE(started.raw(), inMemory.raw());
    // A second start keeps the running platform, so pointers taken after the first one stay
    // current.
    profile->initPlatform();
    EXPECT_EQ(profile->getPlatform().raw(), started.raw());
    EXPECT_FALSE(started->hasSubNetworks());
    EXPECT_FALSE(started->getPrimarySubNetwork());
    EXPECT_EQ(profile->getUserId(), -1);
    EXPECT_EQ(utf8(profile->getUserEmail()), "");

    bk::socialnetwork::PropertiesManagerPtr props = started->getParentProperties();
    props->setString(str("k"), str("v"));
    // Platform properties are put with flag 0, so "v" is held as "0v" and belongs to the entries
    // that the server copy leaves out.
    EXPECT_EQ(text(profile->getLocalProfile()->getText(str("_9dTyU89_k"))), "0v");
    EXPECT_EQ(text(props->getString(str("k"))), "v");
    profile->stopPlatform();
    EXPECT_FALSE(started->getSubNetworkSet());
    // The property object outlives its profile and does not keep it alive. After this, reads give
    // null and writes must do nothing harmful.
    profile = nullptr;
    EXPECT_EQ(text(props->getString(str("k"))), "<null>");
    props->setString(str("k"), str("w"));
}

TEST_F(Profiles, TheCurrentProfileHearsOfServerConstantsAndGivesTheStatisticsUserId) {
    // A reply is a two-byte length and then the text, here four bytes. Without a current profile
    // nobody is told.
    bk::Strings::onConstantsReply(arrayOf(Bytes{0, 4, 'a', ':', ' ', 'b'}));
    EXPECT_TRUE(profileJournal.empty());
    ProfileManager::init();
    ProfileManager::addPlayer(str("Ann"));
    profileJournal.clear();
    bk::Strings::onConstantsReply(arrayOf(Bytes{0, 4, 'a', ':', ' ', 'b'}));
    // Nine bytes are promised and one follows. This counts as a failure, as does the null reply
    // after it.
    bk::Strings::onConstantsReply(arrayOf(Bytes{0, 9, 'a'}));
    bk::Strings::onConstantsReply(lang::DbyteArrayPtr());
    EXPECT_EQ(profileJournal, (std::vector<std::string>{"constants ok", "constants failed", "constants failed"}));
    // No player-service user signs in here: the statistics carry no user id.
    set("BKANALYTICS_ENABLED", "1");
    // Held so that the entry outlives the statement.
    const util::DHashtablePtr config = bk::Analytics::configurationFor(str("BK"));
    auto* id = static_cast<lang::DString*>(config->get(str("USR_ID")));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->length(), 0);
}

TEST_F(Profiles, LocalStoreTextsKeysSharedValueAndHolder) {
    bk::LocalProfileImplPtr local(new bk::LocalProfileImpl);
    EXPECT_FALSE(local->getText(str("missing")));
    for (const char* k : {"a_x", "a_y", "b_x", "ab"}) local->putText(str(k), str("v"));
    const lang::DStringPtr stored = local->getText(str("a_x"));
    EXPECT_EQ(text(stored), "v");
    // getText hands out a new string each time, so callers cannot rely on pointer equality.
    EXPECT_NE(stored.raw(), local->getText(str("a_x")).raw()) << "a new copy each time";
    local->putText(str("ab"), nullptr);
    EXPECT_FALSE(local->getText(str("ab")));
    struct Case {
        const char* prefix;
        const char* suffix;
        size_t want;
    } cases[] = {{nullptr, nullptr, 3}, {"a_", nullptr, 2}, {nullptr, "_x", 2}, {"a_", "_x", 1}, {"c", nullptr, 0}};
    for (const Case& c : cases) {
        const qmt::util::DVectorPtr keys = local->keysMatching(c.prefix ? str(c.prefix) : nullptr,
                                                               c.suffix ? str(c.suffix) : nullptr);
        EXPECT_EQ(static_cast<size_t>(keys->size()), c.want) << (c.prefix ? c.prefix : "-") << (c.suffix ? c.suffix : "-");
    }

    lang::DObjectPtr a(new lang::DObject), b(new lang::DObject);
    // Returns false and keeps no reference: the count stays at the one held by the local pointer.
    EXPECT_FALSE(bk::LocalProfileImpl::acceptNothing(a, b));
    EXPECT_EQ(a->referenceCount(), 1);

    bk::LocalProfileImpl::setShared(3, 7);
    // The last call wins, so new stores have five flags and version 9.
    bk::LocalProfileImpl::setShared(5, 9);
    EXPECT_EQ(bk::LocalProfileImplPtr(new bk::LocalProfileImpl)->getAchievementFlags()->length(), 5);
    EXPECT_EQ(bk::LocalProfileImpl::getDataVersion(), 9);
    // Dropped twice, because a second drop, as TearDown may bring, has to be harmless.
    bk::LocalProfileImpl::dropShared();
    bk::LocalProfileImpl::dropShared();

    auto profile = makeProfile();
    // The profile takes a reference of its own to the held object, raising the count from 1 to 2,
    // and gives it back when another object takes its place.
    profile->setHolder(a, 4);
    EXPECT_EQ(a->referenceCount(), 2);
    profile->setHolder(b, 6);
    EXPECT_EQ(a->referenceCount(), 1) << "the previous object is released";
    EXPECT_EQ(profile->getHeldObject().raw(), b.raw());
    EXPECT_EQ(profile->getHeldValue(), 6);
}

}  // namespace
}  // namespace qmt::test
