// The Facebook back-end: login with the profile fetch, user details, app requests and the
// feed and request dialogs, over the k7qFacebook extension. Every operation reports once to
// its delegate with a status (0 success, 1 missing or unusable request id or a dialog's
// "error_code=2", 2 failed, 3 reply not JSON, 4 login failed, 5 login running, 7 not logged
// in, 8 no usable dialog result, 9 failed with error code 3421) and a value.
#pragma once

#include <cstdint>

#include "sdk/socialnetwork/backends/backend_common.h"

namespace socialnetworks {

class SNFacebook : public lang::DObject {
public:
    QMT_CLASS_NAME(SNFacebook)
    virtual void login(const ResultDelegate& delegate) = 0;
    virtual int32_t logout() = 0;
    virtual bool isLoggedIn() = 0;
    virtual void publish(const lang::DStringPtr& name, const lang::DStringPtr& caption, const lang::DStringPtr& link,
                         const lang::DStringPtr& description, const lang::DStringPtr& picture,
                         const ResultDelegate& delegate) = 0;
    virtual void getUserInfo(const lang::DStringPtr& path, const ResultDelegate& delegate) = 0;
    virtual void invite(const lang::DStringPtr& message, const lang::DStringPtr& to, const ResultDelegate& delegate) = 0;
    virtual void showRequestDialog(const qmt::util::DHashtablePtr& parameters, const ResultDelegate& delegate) = 0;
    virtual void getAppRequests(const ResultDelegate& delegate) = 0;
    virtual void deleteRequest(const lang::DStringPtr& requestId, const lang::WeakDelegate1<int32_t>& delegate) = 0;
};
using SNFacebookPtr = lang::DPtr<SNFacebook>;

class SNFacebook_platform final : public SNFacebook {
public:
    enum Status : int32_t {
        kOk = 0,
        kBadRequest = 1,
        kFailed = 2,
        kNotJson = 3,
        kLoginFailed = 4,
        kLoginBusy = 5,
        kNotLoggedIn = 7,
        kNoDialogResult = 8,
        kErrorCode3421 = 9,
    };
    // The setting that holds the graph service's picture base address, and its default.
    static constexpr const char16_t* kPictureBaseKey = u"sn.fb.picture_base";
    static constexpr const char16_t* kDefaultPictureBase = u"http://graph.facebook.com/";

    // A null appKey stands for appId, both null for an empty key.
    SNFacebook_platform(const lang::DStringPtr& appId, const lang::DStringPtr& appKey);
    ~SNFacebook_platform() override;
    QMT_CLASS_NAME(SNFacebook_platform)

    void login(const ResultDelegate& delegate) override;
    int32_t logout() override;
    bool isLoggedIn() override;
    void publish(const lang::DStringPtr& name, const lang::DStringPtr& caption, const lang::DStringPtr& link,
                 const lang::DStringPtr& description, const lang::DStringPtr& picture,
                 const ResultDelegate& delegate) override;
    // The path must be an id of letters, digits and "_", else (2, null) without a request.
    void getUserInfo(const lang::DStringPtr& path, const ResultDelegate& delegate) override;
    // A null message leaves the dialog without one.
    void invite(const lang::DStringPtr& message, const lang::DStringPtr& to, const ResultDelegate& delegate) override;
    void showRequestDialog(const qmt::util::DHashtablePtr& parameters, const ResultDelegate& delegate) override;
    // DIllegalArgumentException for an empty delegate.
    void getAppRequests(const ResultDelegate& delegate) override;
    // The id must be of letters, digits and "_", else status 1 without a request.
    void deleteRequest(const lang::DStringPtr& requestId, const lang::WeakDelegate1<int32_t>& delegate) override;

    // Call contexts not yet freed, over all back-ends.
    static int liveContexts();

    // The heap record an operation hands the extension as user data.
    struct CallContext;

private:
    void createSession();
    void resetSession(const lang::DStringPtr& value);
    void openSession(const ResultDelegate& delegate);
    void requestProfile(const ResultDelegate& delegate);
    // Shows the dialog; a refusal or an error right after showing runs its callback at once.
    void startDialog(void* dialog, CallContext* context);
    void profileReply(void* request, const int32_t* result, CallContext* context);
    lang::DStringPtr readProfileReply(void* request, const int32_t* result, const lang::DStringPtr& key);

    static void onLoginResult(void* session, const int32_t* result, void* context);
    static void onProfileReply(void* request, const int32_t* result, void* context);
    static void onGraphReply(void* request, const int32_t* result, void* context);
    static void onDialogResult(void* dialog, const int32_t* result, void* context);
    static void onAppRequestsReply(void* request, const int32_t* result, void* context);
    static void onDeleteReply(void* request, const int32_t* result, void* context);

    void* session = nullptr;
    lang::DStringPtr appId;
    lang::DStringPtr apiKey;
    qmt::util::DHashtablePtr pending;
    qmt::util::DHashtablePtr results;
    bool loginBusy = false;
    uintptr_t serial;
};

}  // namespace socialnetworks
