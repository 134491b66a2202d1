// The VKontakte back-end: login with a token kept across runs, user details, invitations and
// posts over the k8qVkontakte extension. Each operation reports once to its delegate.
#pragma once

#include <cstdint>

#include "sdk/socialnetwork/backends/backend_common.h"
#include "sdk/socialnetwork/properties_manager.h"

namespace socialnetworks {

using SNPropertiesManagerPtr = com::brightkeel::sdk::socialnetworks::SNPropertiesManagerPtr;

class SNVkontakte : public lang::DObject {
public:
    QMT_CLASS_NAME(SNVkontakte)
    virtual void login(const ResultDelegate& delegate, bool relogin) = 0;
    virtual void logout() = 0;
    virtual bool isLoggedIn() = 0;
    virtual void getUsersInfo(const lang::DStringPtr& ids, const ResultDelegate& delegate) = 0;
    virtual void invite(const lang::DStringPtr& friendId, const lang::DStringPtr& message,
                        const lang::WeakDelegate1<int32_t>& delegate) = 0;
    virtual void publish(const lang::DStringPtr& text, const lang::DStringPtr& link,
                         const lang::WeakDelegate1<int32_t>& delegate) = 0;
};
using SNVkontaktePtr = lang::DPtr<SNVkontakte>;

class SNVkontakte_platform final : public SNVkontakte {
public:
    enum Status : int32_t { kOk = 0, kFailed = 2, kNoToken = 5, kLoginBusy = 6, kNotLoggedIn = 8 };
    static constexpr int32_t kAccessMask = 68098;
    static constexpr const char16_t* kTokenKey = u"SNVK_token";

    // DIllegalArgumentException for a null properties manager.
    SNVkontakte_platform(const SNPropertiesManagerPtr& properties, const lang::DStringPtr& appId);
    ~SNVkontakte_platform() override;
    QMT_CLASS_NAME(SNVkontakte_platform)

    void login(const ResultDelegate& delegate, bool relogin) override;
    // Only the back-end that started the last login logs the extension out.
    void logout() override;
    bool isLoggedIn() override;
    // DIllegalArgumentException for null ids, friend id or text.
    void getUsersInfo(const lang::DStringPtr& ids, const ResultDelegate& delegate) override;
    void invite(const lang::DStringPtr& friendId, const lang::DStringPtr& message,
                const lang::WeakDelegate1<int32_t>& delegate) override;
    void publish(const lang::DStringPtr& text, const lang::DStringPtr& link,
                 const lang::WeakDelegate1<int32_t>& delegate) override;

    // Process-wide: from a login's start until its login callback.
    static bool isLoginBusy();
    // Call contexts not yet freed, over all back-ends.
    static int liveContexts();

    struct CallContext;

private:
    // The token is kept sealed as the account password is (an unsealed one of an earlier
    // version is sealed when it is read); logout forgets it.
    void saveToken(const lang::DStringPtr& token);
    lang::DStringPtr loadToken();
    void forgetToken();
    void startLogin(const ResultDelegate& delegate, bool relogin);

    static void onLoginResult(const char* token);
    static void onProfileReply(const char* json, void* context);
    static void onUsersReply(const char* json, void* context);
    static void onSendResult(int32_t flag, void* context);

    SNPropertiesManagerPtr properties;
    lang::DStringPtr appId;
    lang::DStringPtr currentUserId;
    qmt::util::DHashtablePtr results;
    uintptr_t serial;
};

}  // namespace socialnetworks
