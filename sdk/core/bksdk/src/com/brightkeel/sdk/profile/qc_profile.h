// The SDK's player profile: the local store and its record, the result hooks the game
// overrides (in the order the game's class relies on), feature flags, the platform's start
// and stop, the automatic login, promo codes, bonuses and the outward links.
//
// Its player-service client (QuillcrestPlatform) and the networks stand above the core: the
// profile holds the client without seeing into it and leaves every call that does to
// QCProfile::PlatformCalls, which the player service implements and the SDK's composition
// root installs. Until then a profile has no client.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/installed.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/local_profile.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/socialnetwork/sub_network_type.h"

namespace com::brightkeel::sdk::quillcrest {
class QuillcrestPlatform;
using QuillcrestPlatformPtr = qmt::lang::DPtr<QuillcrestPlatform>;
}  // namespace com::brightkeel::sdk::quillcrest

namespace com::brightkeel::sdk {

class QCProfile;
using QCProfilePtr = lang::DPtr<QCProfile>;

// One row of a server score table as the score results hand it over.
class HighscoreItem final : public lang::DObject {
public:
    QMT_CLASS_NAME(HighscoreItem)
    lang::DStringPtr name;
    lang::DStringPtr displayText;
    int64_t score = 0;
    int32_t rank = 0;
};
using HighscoreItemArray = lang::DArrayOfPtr<HighscoreItem>;

class QCProfile : public lang::DObject {
public:
    // Results reach the profile through this object, so a result after it died is dropped.
    class DelegateAdapter final : public lang::DObject {
    public:
        explicit DelegateAdapter(QCProfile* p) : profile(p) {}
        QMT_CLASS_NAME(QCProfile::DelegateAdapter)
        // The results as the player service's observers hand them on: the values and the
        // result code (0 success).
        void onBonusesResult(const lang::DArrayOfPtr<qmt::util::DHashtable>& bonuses, int32_t code);
        void onPromoResult(const qmt::util::DHashtablePtr& data, bool ownCodeCheck, int32_t code);
        void onOwnPromocodeResult(const lang::DStringPtr& text, int32_t code);
        void onDiscussionResult(int32_t code, const lang::DStringPtr& message);
        QCProfile* profile;
    };
    class PlatformCalls;

    using TextListener = std::function<void(const lang::DStringPtr&)>;
    using CodeListener = std::function<void(int32_t)>;
    using BoolListener = std::function<void(bool)>;

    // Feature flags.
    static constexpr int64_t kAchievements = 0x1, kScores = 0x2, kContentDownload = 0x4, kContentUpload = 0x8,
                             kSms = 0x10, kOnlineCard = 0x20, kEditPassword = 0x40, kProfileInfo = 0x80,
                             kDiscussion = 0x100, kInfo = 0x200, kPromoEnter = 0x400, kPromoGet = 0x800,
                             kBonuses = 0x1000;
    // Sub-network result code for an operation that is not permitted.
    static constexpr int32_t kNotPermitted = 1002;

    QCProfile();
    ~QCProfile() override;
    QMT_CLASS_NAME(QCProfile)

    // Hooks, in slot order.
    virtual quillcrest::QuillcrestPlatformPtr getPlatform();                    // 1
    virtual void onResult2() {}                                                 // 2
    virtual void onResult3() {}                                                 // 3
    // The result hooks of the asynchronous operations: the operation's values, the caller's
    // user data, the result code (0 success) and the message.
    virtual void onSubmitAdDataResult(const lang::DObjectPtr&, int32_t, const lang::DStringPtr&) {}  // 4
    virtual void onSubmitServerScoresResult(const lang::DintArrayPtr&, const lang::DObjectPtr&, int32_t,
                                            const lang::DStringPtr&) {}  // 5
    virtual void onGetServerScoresResult(const HighscoreItemArray&, const lang::DObjectPtr&, int32_t,
                                         const lang::DStringPtr&) {}  // 6
    virtual void onResult7() {}                                                 // 7
    virtual void onRefreshResult(const lang::DObjectPtr&, int32_t, const lang::DStringPtr&) {}  // 8
    virtual void onSyncAchievementsResult(const lang::DbyteArrayPtr&, const lang::DObjectPtr&, int32_t,
                                          const lang::DStringPtr&) {}  // 9
    virtual void onIsServerSaveExistsResult(bool, const lang::DObjectPtr&, int32_t, const lang::DStringPtr&) {}  // 10
    virtual void onSaveToServerResult(const lang::DObjectPtr&, int32_t, const lang::DStringPtr&) {}  // 11
    virtual void onLoadFromServerResult(bool, const lang::DObjectPtr&, int32_t, const lang::DStringPtr&) {}  // 12
    virtual void onDeleteServerSaveResult(const lang::DObjectPtr&, int32_t, const lang::DStringPtr&) {}  // 13
    virtual void onGetServerTimeResult(int64_t, const lang::DObjectPtr&, int32_t, const lang::DStringPtr&) {}  // 14
    virtual void onSyncToServerResult(const lang::DObjectPtr&, int32_t, const lang::DStringPtr&) {}  // 15
    virtual void onResult16() {}                                                // 16
    virtual void onResult17() {}                                                // 17
    virtual void onResult18(int32_t, const lang::DStringPtr&) {}                // 18
    virtual void onMoreGamesResult(int32_t, const lang::DStringPtr&) {}         // 19
    virtual void onShowDiscussionResult(int32_t, const lang::DStringPtr&) {}    // 20
    virtual void onResult21(int32_t, const lang::DStringPtr&) {}                // 21
    virtual void onResult22(int32_t, const lang::DStringPtr&) {}                // 22
    virtual void onPlatformStopped() {}                                         // 23
    virtual void onHook24() {}                                                  // 24
    virtual void writeServerData(const DataOutputStreamExPtr& out);             // 25
    virtual void readServerData(const DataInputStreamExPtr& in, int32_t version);  // 26
    virtual void onHook27() = 0;                                                // 27
    virtual void onHook28() = 0;                                                // 28
    virtual void onHook29() = 0;                                                // 29
    virtual void onStarted() = 0;                                               // 30
    virtual void writeGameData(const DataOutputStreamExPtr& out) = 0;           // 31
    virtual void readGameData(const DataInputStreamExPtr& in, int32_t version) = 0;  // 32
    virtual void onCacheLoaded(int32_t) {}                                      // 33
    virtual void onConstantsReceived(bool) {}                                   // 34
    virtual void onObjectHook35(const lang::DObjectPtr&) {}                     // 35
    virtual void onBonuses(const qmt::util::DHashtablePtr&) {}                  // 36
    virtual void onInstallTime(int64_t) {}                                      // 37
    virtual void onHook38(int32_t, const lang::DObjectPtr&) {}                  // 38
    virtual void onHook39(int32_t) {}                                           // 39
    virtual void onListContentResult(const lang::DStringArrayPtr&, const lang::DObjectPtr&, int32_t,
                                     const lang::DStringPtr&) {}  // 40
    virtual void onDownloadContentResult(const lang::DbyteArrayPtr&, const lang::DObjectPtr&, int32_t,
                                         const lang::DStringPtr&) {}  // 41
    virtual void onUploadContentResult(const lang::DObjectPtr&, int32_t, const lang::DStringPtr&) {}  // 42
    virtual void onOpenContentResult(const lang::DObjectPtr&, int32_t, const lang::DStringPtr&) {}  // 43
    virtual lang::DStringPtr getSettingFlags() { return lang::DStringPtr(); }   // 44

    static void init(int32_t achievementCount, int32_t dataVersion);
    static void shutdown();

    const LocalProfileImplPtr& getLocalProfile() const { return localProfile; }
    int32_t getSlotIndex() const;
    void setSlot(const lang::DStringPtr& name, int32_t index);
    lang::DStringPtr getLocalString(const lang::DStringPtr& key) const;
    int32_t getLocalInt(const lang::DStringPtr& key, int32_t defaultValue) const;
    void putLocalString(const lang::DStringPtr& key, const lang::DStringPtr& value, bool serverCopy);
    void putLocalInt(const lang::DStringPtr& key, int32_t value, bool serverCopy);
    void removeLocal(const lang::DStringPtr& key) { localProfile->removeString(key); }
    // The profile's two-field holder: a counted object (the previous one released) and an int.
    void setHolder(const lang::DObjectPtr& object, int32_t value) {
        heldObject = object;
        heldValue = value;
    }
    const lang::DObjectPtr& getHeldObject() const { return heldObject; }
    int32_t getHeldValue() const { return heldValue; }
    lang::DbyteArrayPtr getAchievementFlags();

    // -1 and "" without a signed-in player-service user.
    int32_t getUserId() const;
    lang::DStringPtr getUserEmail() const;

    // The profile record and its slot store.
    bool writeProfile(const DataOutputStreamExPtr& out, bool serverCopy);
    bool readProfile(const DataInputStreamExPtr& in, bool serverCopy);
    lang::DbyteArrayPtr toProfileBytes(bool serverCopy);
    bool loadLocal(const lang::DStringPtr& name, int32_t index);
    void saveLocal();
    lang::DbyteArrayPtr mergeAchievementFlags(const lang::DbyteArrayPtr& incoming);

    void initPlatform();
    void start();
    void stopPlatform();
    void autoLogin();
    bool isPlatformStarted() const { return platformStarted; }

    void showDiscussion();
    void getBonuses(int32_t id, bool hideErrorDialog, bool hideProgress);
    void activatePromocode(const lang::DStringPtr& code, bool ownCodeCheck, bool hideErrorDialog, bool hideProgress);
    void getOwnPromocode(bool hideErrorDialog, bool hideProgress, TextListener listener);
    void checkOwnPromocodeActivated(bool hideErrorDialog, bool hideProgress, BoolListener listener);
    void setPromocodeResultListener(CodeListener l) { promocodeResultListener = std::move(l); }

    static bool isFeatureEnabled(int64_t flag);
    static void readFeatureFlags();
    static bool hasSubNetworkTypes();
    static int64_t getFeatureMask();

    // Links, the more-games page and the install time.
    bool isSocialLinkEnabled(int32_t n);
    void openSocialLink(int32_t n);
    // opened, when given, is set when the platform utilities opened the app link already.
    static lang::DStringPtr toFacebookAppLink(const lang::DStringPtr& address, bool* opened = nullptr);
    static bool isMoreGamesAvailable();
    void openMoreGames();
    static lang::DStringPtr expandLinkPlaceholders(const lang::DStringPtr& address);
    static void requestInstallTime();
    static void onInstallTimeReply(const lang::DbyteArrayPtr& reply);
    static void setInstallTime(int64_t seconds);

    // Once-per-process flags back to their state at load, for a fresh SDK start in one process.
    static void resetOnceFlags();

private:
    void onBonusResult(const qmt::util::DHashtablePtr& bonus, int32_t code);
    void onPromoResult(const qmt::util::DHashtablePtr& data, bool ownCodeCheck, int32_t code);
    void onOwnPromocode(const lang::DStringPtr& text, int32_t code);

    TextListener ownPromocodeListener;
    CodeListener promocodeResultListener;
    BoolListener promocodeActivatedListener;
    bool promoHideErrorDialog = false;
    bool promoHideProgress = false;
    lang::DPtr<DelegateAdapter> adapter;
    bool platformStarted = false;
    quillcrest::QuillcrestPlatformPtr platform;
    LocalProfileImplPtr localProfile;
    lang::DObjectPtr heldObject;
    int32_t heldValue = 0;
};

// What the profile asks of its player-service client. Results come back to the adapter
// through observers bound weakly to it; ActionParams are {showProgress, showErrorDialog}.
class QCProfile::PlatformCalls : public Installed<QCProfile::PlatformCalls> {
public:
    using Platform = quillcrest::QuillcrestPlatformPtr;
    using Network = socialnetwork::ISubNetworkPtr;

    virtual ~PlatformCalls() = default;
    // A client over the profile's own store, or over an in-memory one for a null profile.
    virtual Platform create(QCProfile* store) { return nullptr; }
    // Hands the client a network set over the supported kinds; false when the set holds none.
    virtual bool attachNetworks(const Platform& platform) { return false; }
    virtual void releaseNetworks(const Platform& platform) {}
    // The client's current user: its player id (-1 without one) and e-mail (null without).
    virtual int32_t userId(const Platform& platform) { return -1; }
    virtual lang::DStringPtr userEmail(const Platform& platform) { return nullptr; }
    // Whether the client's network set supports the sub-network feature.
    virtual bool supportsFeature(const Platform& platform, int32_t feature) { return false; }
    virtual void setInstallTimeHook(void (*hook)(int64_t seconds)) {}
    // The player service's own network logs in as the start-up's automatic login.
    virtual void autoLogin(const Platform& platform, DelegateAdapter* adapter) {}
    virtual void showDiscussion(const Platform& platform, DelegateAdapter* adapter) {}
    // The client's main network; null without one.
    virtual Network mainNetwork(const Platform& platform) { return nullptr; }
    virtual void requestBonuses(const Network& network, DelegateAdapter* adapter, int32_t id, bool showProgress,
                                bool showErrorDialog) {}
    // The own code's check when ownCodeCheck, else a plain activation.
    virtual void requestPromocode(const Network& network, DelegateAdapter* adapter, const lang::DStringPtr& code,
                                  bool ownCodeCheck, bool showProgress, bool showErrorDialog) {}
    virtual void requestOwnPromocode(const Network& network, DelegateAdapter* adapter, bool showProgress,
                                     bool showErrorDialog) {}
};

}  // namespace com::brightkeel::sdk
