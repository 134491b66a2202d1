// The VKontakte network's own actions. Back-end reports and retry ticks reach an action
// through its weak handle only, and an action that dies stops its pending retry.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/timer_task.h"
#include "sdk/quillcrest/networks/vkontakte/vkontakte.h"
#include "sdk/socialnetwork/post.h"

namespace com::brightkeel::sdk::socialnetwork {

// The failures in a row of one request and its pending retry: at most three retries, each
// 2.5 s after the failure, on a timer task of the game's fibre.
class VKontakteRetry {
public:
    static constexpr int32_t kMaxRetries = 3;
    static constexpr int64_t kDelayMs = 2500;

    VKontakteRetry() = default;
    VKontakteRetry(const VKontakteRetry&) = delete;
    VKontakteRetry& operator=(const VKontakteRetry&) = delete;
    ~VKontakteRetry() { cancel(); }

    // Counts the failure; true when a retry is now pending. No retry when `allowed` is false,
    // the retries are spent or one is pending already.
    template <auto OnTimer, class A>
    bool afterFailure(A* action, bool allowed = true) {
        ++failures;
        if (!allowed || failures > kMaxRetries || timer) return false;
        timer = new TimerTask(WeakDelegate::WithArgument::bind<OnTimer>(action), kDelayMs, 0);
        timer->start();
        return true;
    }
    void succeeded() { failures = 0; }
    // The pending timer stopped and dropped (it fired, or its action ends).
    void cancel() {
        if (!timer) return;
        timer->stop();
        timer = nullptr;
    }

    int32_t failures = 0;
    TimerTaskPtr timer;
};

// The back-end's login, resuming the stored token while a last user is stored.
class VKontakte::Login_Action final : public BaseAction<IUserPtr> {
public:
    Login_Action(const Observer& observer, const ActionParams& params, void* userData, const VKontaktePtr& network);
    void doExecute(const ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onLoggedIn(int32_t status, const lang::DObjectPtr& value);
    void onRetryTimer(const lang::DObjectPtr& task, int32_t);

private:
    VKontakteRetry retry;
    VKontaktePtr owner;
};

// Logs in again, which reads the profile with its friends, then fills the friends.
class VKontakte::GetFriendList_Action final : public FriendListAction {
public:
    GetFriendList_Action(FriendListFilter filter, const Observer& observer, const ActionParams& params, void* userData,
                         const VKontaktePtr& network);
    void doExecute(const ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onProfile(const IUserPtr& user, const ResultStatePtr& state, void*, const ISubNetworkPtr&);

private:
    VKontaktePtr owner;
};

// The users' details in batches of up to 700 ids, one batch at a time; a batch that fails
// four times in a row fails the whole fill.
class VKontakte::FillUsersInfo_Action final : public AuthorizedAction<IUserArrayPtr> {
public:
    FillUsersInfo_Action(const IUserArrayPtr& users, const Observer& observer, const ActionParams& params,
                         void* userData, const VKontaktePtr& network);
    void doExecute(const ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void requestNextBatch();
    virtual void onUsersInfo(int32_t status, const lang::DObjectPtr& value);
    void onRetryTimer(const lang::DObjectPtr& task, int32_t);

private:
    IUserArrayPtr users;
    lang::DStringArrayPtr batches;
    int32_t batchIndex = 0;
    VKontakteRetry retry;
    VKontaktePtr owner;
};

// The post's description with its link; no retry.
class VKontakte::Publish_Action final : public AuthorizedAction<void> {
public:
    Publish_Action(const PostPtr& post, const Observer& observer, const ActionParams& params, void* userData,
                   const VKontaktePtr& network);
    void doExecute(const ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onPublished(int32_t status);

private:
    PostPtr post;
    VKontaktePtr owner;
};

// One invitation per VKontakte user, others skipped. A user is tried four times; until the
// next success every later failure skips its user at once.
class VKontakte::Invite_Action final : public AuthorizedAction<IUserArrayPtr> {
public:
    Invite_Action(const lang::DStringPtr& message, const IUserArrayPtr& users, const Observer& observer,
                  const ActionParams& params, void* userData, const VKontaktePtr& network);
    void doExecute(const ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void inviteNext();
    void onInviteReply(int32_t status);
    void onRetryTimer(const lang::DObjectPtr& task, int32_t);
    void finishInvites();

private:
    lang::DStringPtr message;
    IUserArrayPtr users;
    int32_t index = 0;
    qmt::util::DVectorPtr invited;
    VKontakteRetry retry;
    VKontaktePtr owner;
};

}  // namespace com::brightkeel::sdk::socialnetwork
