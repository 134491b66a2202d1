// The player service's side of the SDK core's player profile: the profile's client
// (QuillcrestPlatform) over the profile's store, its network set, and the automatic login,
// discussion, bonus and promo-code requests, whose results reach the profile's adapter. The
// SDK's composition root installs one.
#pragma once

#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/qc_profile.h"

namespace com::brightkeel::sdk::quillcrest {

class ProfilePlatform final : public QCProfile::PlatformCalls {
public:
    Platform create(QCProfile* store) override;
    bool attachNetworks(const Platform& platform) override;
    void releaseNetworks(const Platform& platform) override;
    int32_t userId(const Platform& platform) override;
    lang::DStringPtr userEmail(const Platform& platform) override;
    bool supportsFeature(const Platform& platform, int32_t feature) override;
    void setInstallTimeHook(void (*hook)(int64_t seconds)) override;
    // The Quillcrest network of the set, marked so that the authorization knows the login was
    // not the player's own doing; whatever the result, the reporting network's mark goes off.
    void autoLogin(const Platform& platform, QCProfile::DelegateAdapter* adapter) override;
    void showDiscussion(const Platform& platform, QCProfile::DelegateAdapter* adapter) override;
    Network mainNetwork(const Platform& platform) override;
    void requestBonuses(const Network& network, QCProfile::DelegateAdapter* adapter, int32_t id, bool showProgress,
                        bool showErrorDialog) override;
    void requestPromocode(const Network& network, QCProfile::DelegateAdapter* adapter, const lang::DStringPtr& code,
                          bool ownCodeCheck, bool showProgress, bool showErrorDialog) override;
    void requestOwnPromocode(const Network& network, QCProfile::DelegateAdapter* adapter, bool showProgress,
                             bool showErrorDialog) override;
};

}  // namespace com::brightkeel::sdk::quillcrest
