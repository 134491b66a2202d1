// The game's player profile: the SDK makes every profile through createProfile, so each is a
// Profile. It tells the game which profile is current, stores the settings file
// "UserDefaults.ini" with the SDK's profile data and reads that part back, takes over the
// download cache's data folder, and shows the outcome of the SDK's asynchronous profile
// operations in an SDK message box.
//
// The game's part of the profile data, big-endian after the SDK's own part:
//   int32 settings size, int32 block 2 size, int32 block 3 size, int32 year count,
//   settings bytes (when its size is not 0), block 2 bytes (when both sizes are not 0),
//   block 3 bytes (when all three are not 0), year count int32 values (then, when above 0).
// The writer never writes blocks 2 and 3 or years; the reader keeps what it found.
#pragma once

#include <cstdint>

#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/qc_profile.h"

namespace wymr {

namespace bksdk = com::brightkeel::sdk;
namespace dlang = qmt::lang;

class Profile final : public bksdk::QCProfile {
public:
    Profile() = default;
    ~Profile() override;
    QMT_CLASS_NAME(Profile)

    void onSubmitAdDataResult(const dlang::DObjectPtr&, int32_t code, const dlang::DStringPtr& message) override;
    void onSubmitServerScoresResult(const dlang::DintArrayPtr& positions, const dlang::DObjectPtr&, int32_t code,
                                    const dlang::DStringPtr& message) override;
    void onGetServerScoresResult(const bksdk::HighscoreItemArray& scores, const dlang::DObjectPtr&, int32_t code,
                                 const dlang::DStringPtr& message) override;
    void onRefreshResult(const dlang::DObjectPtr&, int32_t code, const dlang::DStringPtr& message) override;
    void onSyncAchievementsResult(const dlang::DbyteArrayPtr& values, const dlang::DObjectPtr&, int32_t code,
                                  const dlang::DStringPtr& message) override;
    void onIsServerSaveExistsResult(bool exists, const dlang::DObjectPtr&, int32_t code,
                                    const dlang::DStringPtr& message) override;
    void onSaveToServerResult(const dlang::DObjectPtr&, int32_t code, const dlang::DStringPtr& message) override;
    void onLoadFromServerResult(bool loaded, const dlang::DObjectPtr&, int32_t code,
                                const dlang::DStringPtr& message) override;
    void onDeleteServerSaveResult(const dlang::DObjectPtr&, int32_t code, const dlang::DStringPtr& message) override;
    void onGetServerTimeResult(int64_t time, const dlang::DObjectPtr&, int32_t code,
                               const dlang::DStringPtr& message) override;
    void onSyncToServerResult(const dlang::DObjectPtr&, int32_t code, const dlang::DStringPtr& message) override;
    void onHook27() override {}
    void onHook28() override {}
    void onHook29() override {}
    // This profile becomes the game's current one.
    void onStarted() override;
    void writeGameData(const bksdk::DataOutputStreamExPtr& out) override;
    void readGameData(const bksdk::DataInputStreamExPtr& in, int32_t version) override;
    void onCacheLoaded(int32_t loaded) override;
    void onListContentResult(const dlang::DStringArrayPtr& texts, const dlang::DObjectPtr&, int32_t code,
                             const dlang::DStringPtr& message) override;
    void onDownloadContentResult(const dlang::DbyteArrayPtr&, const dlang::DObjectPtr&, int32_t code,
                                 const dlang::DStringPtr& message) override;
    void onUploadContentResult(const dlang::DObjectPtr&, int32_t code, const dlang::DStringPtr& message) override;
    void onOpenContentResult(const dlang::DObjectPtr&, int32_t code, const dlang::DStringPtr& message) override;
    virtual void onPasswordRecoveryResult(const dlang::DObjectPtr&, int32_t code, const dlang::DStringPtr& message);
    // The profile's own download result, beside the SDK's slot of that name.
    virtual void onContentDownloaded(const dlang::DbyteArrayPtr&, const dlang::DObjectPtr&, int32_t code,
                                     const dlang::DStringPtr& message);
    virtual bksdk::QCProfilePtr newInstance();

    int32_t settingsSize = 0;
    int32_t block2Size = 0;
    int32_t block3Size = 0;
    int32_t yearCount = 0;
    dlang::DbyteArrayPtr settingsBlock;
    dlang::DbyteArrayPtr block2;
    dlang::DbyteArrayPtr block3;
};
using ProfilePtr = dlang::DPtr<Profile>;

// The profile manager's factory: a new Profile.
bksdk::QCProfilePtr createProfile();
// Installs createProfile with the SDK's profile manager; the start-up does it before the
// first profile round.
void installGameProfile();
// The game's current profile, or null before the SDK started one.
ProfilePtr currentProfile();
// The shutdown lets go of it.
void releaseCurrentProfile();

// The download cache's content folder becomes the data root (downloadedDataRoot); an empty
// folder name keeps the root as it was. DNullPointerException for a null name.
void takeCacheDataRoot();

}  // namespace wymr
