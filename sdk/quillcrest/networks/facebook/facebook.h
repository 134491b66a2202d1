// The Facebook network: a player-service network whose login, friends, posts, invitations
// and app-request messages go through the Facebook back-end. An installation id tells a
// changed player: while it differs from the id of the network that last logged in, every
// login logs the back-end out first.
#pragma once

#include <cstdint>

#include "sdk/quillcrest/quillcrest_based_sub_network.h"
#include "sdk/socialnetwork/backends/facebook/sn_facebook.h"

namespace com::brightkeel::sdk::socialnetwork {

class Facebook : public quillcrest::QuillcrestBasedSubNetwork {
public:
    class Login_Action;
    class GetFriendList_Action;
    class FillUsersInfo_Action;
    class Publish_Action;
    class Invite_Action;
    class SendFBMessage_Action;
    class GetSystemMessages_Action;

    static constexpr const char16_t* kSyncTag = u"Facebook_SYNC";
    static constexpr const char16_t* kAppIdKey = u"sn.fb.app_id";
    static constexpr const char16_t* kAppKeyKey = u"sn.fb.app_key";
    static constexpr const char16_t* kUpidKey = u"Facebook_UPID";
    static constexpr const char16_t* kLastUpidKey = u"Facebook_last_UPID";
    // The setting that holds the host of the application's page, and its default.
    static constexpr const char16_t* kPageHostKey = u"sn.fb.page_host";
    static constexpr const char16_t* kDefaultPageHost = u"www.facebook.com";
    // In front of the data of the app requests this SDK sends.
    static constexpr const char16_t* kSdkMarker = u"_BKSDK_:";

    // "fb", "Facebook": supported with its switch, the extension and a non-empty "sn.fb.app_id".
    static ISubNetworkTypePtr TYPE();

    Facebook();
    ~Facebook() override;
    QMT_CLASS_NAME(Facebook)

    static ResultStatePtr statusToResultState(int32_t status);
    // A user of this kind from a back-end user table; null without a usable "id".
    static IUserPtr Hashtable_2_User(const qmt::util::DHashtablePtr& table);
    static lang::DStringArrayPtr getFriendIds(const IUserPtr& user, FriendListFilter filter);
    // The ids of the Facebook users among them joined by ","; null for no users.
    static lang::DStringPtr facebookIdsOf(const IUserArrayPtr& users);
    // The address of the application's page with "sn.fb.app_id" in it.
    static lang::DStringPtr applicationPageAddress();
    static lang::DStringPtr addSdkMarker(const lang::DStringPtr& text);
    static lang::DStringPtr removeSdkMarker(const lang::DStringPtr& text);
    // The message of an app request the SDK sent (its "data" starts with the marker), else null.
    static MessagePtr hashtable_2_message(const qmt::util::DHashtablePtr& table);

    const ::socialnetworks::SNFacebookPtr& getBackend() const { return backend; }
    lang::DStringPtr getUpid() const { return upid; }
    bool isUpidChanged() const { return upidChanged; }
    // The player-service messages, which the Facebook ones join.
    void getServiceMessages(const ObserverOf<MessageArrayPtr>& done) {
        QuillcrestBasedSubNetwork::onGetSystemMessages(done);
    }

protected:
    bool isFeatureAvailable(int32_t feature) override;
    void onLogin(const ObserverOf<IUserPtr>& done) override;
    void onLogout(const ObserverOf<void>& done) override;
    void onGetFriendList(FriendListFilter filter, const ObserverOf<IUserArrayPtr>& done) override;
    void onSendSystemMessage(const MessagePtr& message, const ObserverOf<IUserArrayPtr>& done) override;
    void onGetSystemMessages(const ObserverOf<MessageArrayPtr>& done) override;
    void onPublish(const PostPtr& post, const ObserverOf<void>& done) override;
    void onInvite(const lang::DStringPtr& text, const IUserArrayPtr& users,
                  const ObserverOf<IUserArrayPtr>& done) override;
    // The back-end and the installation id; DIllegalStateException without the extension.
    void initPlatform() override;
    // Null without the extension.
    virtual ::socialnetworks::SNFacebookPtr makeBackend(const lang::DStringPtr& appId, const lang::DStringPtr& appKey);

private:
    ::socialnetworks::SNFacebookPtr backend;
    lang::DStringPtr upid;
    bool upidChanged = false;
};
using FacebookPtr = lang::DPtr<Facebook>;

}  // namespace com::brightkeel::sdk::socialnetwork
