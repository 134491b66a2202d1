// The VKontakte network: a player-service network whose login, friends, posts and
// invitations go through the VKontakte back-end. A failed login, user-details batch or
// invitation is tried again, 2.5 s apart, on a timer of the game's fibre.
#pragma once

#include <cstdint>

#include "sdk/quillcrest/networks/network_parts.h"
#include "sdk/quillcrest/quillcrest_based_sub_network.h"
#include "sdk/socialnetwork/backends/vkontakte/sn_vkontakte.h"

namespace com::brightkeel::sdk::socialnetwork {

class VKontakte : public quillcrest::QuillcrestBasedSubNetwork {
public:
    class Login_Action;
    class GetFriendList_Action;
    class FillUsersInfo_Action;
    class Publish_Action;
    class Invite_Action;

    static constexpr const char16_t* kSyncTag = u"VKontakte_SYNC";
    static constexpr const char16_t* kAppIdKey = u"sn.vk.app_id";
    // Ids asked for in one user-details request at the most.
    static constexpr int32_t kBatchSize = 700;

    // "vk", "VKontakte": supported with its switch, the extension and a non-empty "sn.vk.app_id".
    static ISubNetworkTypePtr TYPE();

    VKontakte();
    ~VKontakte() override;
    QMT_CLASS_NAME(VKontakte)

    static ResultStatePtr statusToResultState(int32_t status);
    // A user of this kind from a back-end user table; null without a usable "id".
    static IUserPtr Hashtable_2_User(const qmt::util::DHashtablePtr& table);
    static lang::DStringArrayPtr getFriendIds(const IUserPtr& user, FriendListFilter filter);
    // The friend-id split the Facebook network uses too.
    static constexpr lang::DStringArrayPtr (*splitIdList)(const lang::DStringPtr& text) = &socialnetwork::splitIdList;

    const ::socialnetworks::SNVkontaktePtr& getBackend() const { return backend; }

protected:
    bool isFeatureAvailable(int32_t feature) override;
    void onLogin(const ObserverOf<IUserPtr>& done) override;
    void onLogout(const ObserverOf<void>& done) override;
    void onGetFriendList(FriendListFilter filter, const ObserverOf<IUserArrayPtr>& done) override;
    void onPublish(const PostPtr& post, const ObserverOf<void>& done) override;
    void onInvite(const lang::DStringPtr& text, const IUserArrayPtr& users,
                  const ObserverOf<IUserArrayPtr>& done) override;
    // The back-end over this network's properties; DIllegalStateException without the extension.
    void initPlatform() override;
    // Null without the extension.
    virtual ::socialnetworks::SNVkontaktePtr makeBackend(const ::socialnetworks::SNPropertiesManagerPtr& properties,
                                                         const lang::DStringPtr& appId);

private:
    ::socialnetworks::SNVkontaktePtr backend;
};
using VKontaktePtr = lang::DPtr<VKontakte>;

}  // namespace com::brightkeel::sdk::socialnetwork
