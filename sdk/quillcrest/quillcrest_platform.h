// The player-service platform: one per player profile, shared by all its networks. It owns
// the request queue every player-service request goes through, the profile's network set, the
// account the player service knows as logged in (the active user), the accounts of other
// networks linked to it and the session. Users are kept in the profile's properties under
// "_QCPLTFRM_" (never with a password); the session lives in memory only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/util/async_request.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/socialnetwork/i_quillcrest_platform.h"
#include "sdk/socialnetwork/network_statics.h"
#include "sdk/socialnetwork/properties_manager.h"
#include "sdk/socialnetwork/sub_network.h"
#include "sdk/socialnetwork/sub_network_set.h"
#include "sdk/socialnetwork/sub_network_type.h"

namespace com::brightkeel::sdk::quillcrest {

namespace lang = qmt::lang;
using socialnetwork::ExclusiveSubNetworkSetPtr;
using socialnetwork::IUserPtr;
using socialnetwork::PropertiesManagerPtr;

class QuillcrestPlatform final : public IQuillcrestPlatform {
public:
    using ServerTimeListener = lang::WeakDelegate1<int64_t>;
    using SessionObserver = socialnetwork::ValueObserver<lang::DStringPtr>;
    // The authorization sequence: turns a network user into a session for the observer.
    using AuthorizationStarter = void (*)(const IUserPtr& user, const socialnetwork::ISubNetworkPtr& network,
                                          const SessionObserver& observer, const socialnetwork::ActionParams& params,
                                          void* userData);

    static constexpr int kMaxLoadedLinkedUsers = 30;
    static constexpr const char16_t* kStorePrefix = u"_QCPLTFRM_";
    static constexpr const char16_t* kLoginByAnyProfileKey = u"WAS_LOGIN_BY_ANY_PROFILE";
    static constexpr const char16_t* kGreetingKey = u"QC-T-41";

    // DIllegalArgumentException for null properties. Loads the saved users, then greets the
    // active one.
    explicit QuillcrestPlatform(const PropertiesManagerPtr& parent);
    ~QuillcrestPlatform() override;
    QMT_CLASS_NAME(QuillcrestPlatform)

    // The set holds at least one network.
    bool hasSubNetworks() const { return subNetworkSet && subNetworkSet->hasSubNetworks(); }
    bool hasSession();
    ExclusiveSubNetworkSetPtr getSubNetworkSet() const { return subNetworkSet; }
    IUserPtr getActiveUser() const { return activeUser; }
    // The first selected network, else the set's first; null without one.
    socialnetwork::ISubNetworkPtr getPrimarySubNetwork();
    // Null stands for a new empty set. The set is bound to this platform, so a set that is
    // bound already raises DIllegalStateException. The previous set stays bound.
    void setSubNetworkSet(const ExclusiveSubNetworkSetPtr& s);
    // Releases the members' back-ends, empties the set and drops it.
    void releaseSubNetworkSet();
    // The properties under "_QCPLTFRM_".
    PropertiesManagerPtr getStore() override { return store; }
    // The in-memory table holding "sess"; null while user linking is off.
    PropertiesManagerPtr getSessionProperties();
    const PropertiesManagerPtr& getParentProperties() const { return parentProperties; }
    // A user without id counts as none. Saved under "ACTIVE_USER_".
    void setActiveUser(const IUserPtr& user);
    // Always true while user linking is off.
    bool isLinked(const IUserPtr& user);
    // Appends a copy and saves the whole list; nothing while linking is off.
    void linkUser(const IUserPtr& user);
    const qmt::util::DVectorPtr& getLinkedUsers() const { return linkedUsers; }
    void saveUser(const IUserPtr& user, const lang::DStringPtr& prefix);
    IUserPtr loadUser(const lang::DStringPtr& prefix);
    // The session ("sess") is held in memory only, while the networks share one
    // ("V3_SN_LINK_USERS"); a blank one is none.
    void setSession(const lang::DStringPtr& session);
    lang::DStringPtr getSession() override;
    void clearSession() override;
    // 1003 for an incomplete user or network; a held session of a linked user at once;
    // else the authorization sequence.
    void authorize(const IUserPtr& user, const socialnetwork::ISubNetworkPtr& network, const SessionObserver& observer,
                   const socialnetwork::ActionParams& params, void* userData);

    const qmt::util::AsyncRequestQueuePtr& getRequestQueue() const { return requestQueue; }
    static bool isLinkUsersEnabled();
    static bool wasLoginByAnyProfile();
    // The first-install time learned at authorisation goes to the listener; without one it
    // is not asked for.
    static void setServerTimeListener(const ServerTimeListener& listener);
    static bool hasServerTimeListener();
    // Failures of the listener (a dead target too) are dropped.
    static void notifyServerTime(int64_t time);
    // The greeting, once a run, with the user's display name.
    static void sayHello(const IUserPtr& user);
    // Whether the greeting was shown in this run; reset for a new run.
    static bool wasGreeted() { return greeted; }
    static void resetGreeting() { greeted = false; }
    void propagateQuillcrestUserId(int32_t id);
    static void applyQuillcrestUserId(const IUserPtr& user, int32_t id);

    // Replaces the authorization sequence (tests); null restores it.
    static void setAuthorizationStarter(AuthorizationStarter s) { authorizationStarter = s; }

private:
    void load();

    PropertiesManagerPtr store;
    PropertiesManagerPtr sessionProperties;
    PropertiesManagerPtr parentProperties;
    ExclusiveSubNetworkSetPtr subNetworkSet;
    IUserPtr activeUser;
    qmt::util::DVectorPtr linkedUsers;
    qmt::util::AsyncRequestQueuePtr requestQueue;
    static inline AuthorizationStarter authorizationStarter = nullptr;
    static inline ServerTimeListener serverTimeListener{};
    static inline bool greeted = false;
};
using QuillcrestPlatformPtr = lang::DPtr<QuillcrestPlatform>;

}  // namespace com::brightkeel::sdk::quillcrest
