/*
 * Builds the plain data that the concrete networks pass around: result states, texts read from
 * loosely typed tables, lists of friend ids and the users made from them. A profile arrives as a
 * table and userWithCommonFields turns it into a user that keeps its friend lists as
 * comma-separated text. friendIdsOf splits that text when a list is wanted, and idOnlyUsers makes
 * bare users from the ids for a filling action to complete. For logins, the installation id is
 * kept in the network's own properties, the id of the last login in BKLib's stored properties.
 */
#include "sdk/quillcrest/networks/network_parts.h"

#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DStringArray;
using lang::DStringArrayPtr;
using lang::DStringPtr;
using qmt::util::DHashtablePtr;
using qmt::util::DVector;
using qmt::util::DVectorPtr;

lang::DStringPtr kindSettingKey(const char16_t* prefix, ISubNetwork& network) {
    return lang::DStringPtr(prefix) + network.getType()->getId();
}

// A fresh object per call, because callers rewrite a state in place with set(); a shared one would
// carry one caller's code into another's result.
ResultStatePtr codeState(int32_t code) { return ResultStatePtr(new ResultState(code, nullptr)); }

qmt::util::DHashtablePtr reportedTable(const lang::DObjectPtr& value) {
    return qmt::util::DHashtablePtr(dynamic_cast<qmt::util::DHashtable*>(value.raw()));
}

lang::DStringPtr tableText(const qmt::util::DHashtablePtr& table, const lang::DStringPtr& key) {
    return lang::DStringPtr(dynamic_cast<lang::DString*>(table->get(lang::DObjectPtr(key))));
}

lang::DStringPtr tableText(const qmt::util::DHashtablePtr& table, const char16_t* key) {
    return tableText(table, lang::DStringPtr(key));
}

bool ExtensionNetworkKind::isSupported() {
    if (!checkSupport() || !extensionPresent_()) return false;
    const DStringPtr appId = BKLib::getProperty(DStringPtr(appIdKey_));
    return appId && appId->length() > 0;
}

namespace {

// Null parts are skipped before trimming and blank ones after it, so "12, ,7" gives "12" and "7".
// Duplicates and order are kept.
DVectorPtr friendIdVector(const DStringPtr& text) {
    DVectorPtr ids(new DVector());
    if (!text || text->length() == 0) return ids;
    const DStringArrayPtr parts = Utils::split(text, u',');
    for (int i = 0; i < parts->length(); ++i) {
        lang::DString* part = parts->elementAt(i);
        if (!part) continue;
        const DStringPtr id = part->trim();
        if (id->length() > 0) ids->addElement(lang::DObjectPtr(id));
    }
    return ids;
}

// The unchecked cast relies on the vector holding nothing but strings, as those from
// friendIdVector and friendIdsOf do.
DStringArrayPtr friendIdArray(const DVectorPtr& ids) {
    DStringArrayPtr out(new DStringArray(ids->size()));
    for (int i = 0; i < ids->size(); ++i) out->setElementAt(i, static_cast<lang::DString*>(ids->elementAt(i)));
    return out;
}

}  // namespace

DStringArrayPtr splitIdList(const DStringPtr& text) { return friendIdArray(friendIdVector(text)); }

DStringArrayPtr friendIdsOf(const IUserPtr& user, ISubNetwork::FriendListFilter filter) {
    if (!user) return friendIdArray(DVectorPtr(new DVector()));
    switch (static_cast<int32_t>(filter)) {
        case 0:
            return splitIdList(user->getFriends());
        case 1:
            return splitIdList(user->getProperty(DStringPtr(u"appfriends")));
        case 2: {
            const DVectorPtr friends = friendIdVector(user->getFriends());
            const DVectorPtr users = friendIdVector(user->getProperty(DStringPtr(u"appfriends")));
            // Looked up by hash: tens of thousands of friends cost their count, not its square.
            const DHashtablePtr appUsers(new qmt::util::DHashtable(users->size() * 2 + 11, 75));
            for (int i = 0; i < users->size(); ++i) {
                const lang::DObjectPtr id(users->elementAt(i));
                appUsers->put(id, id);
            }
            DVectorPtr others(new DVector());
            // Walking the friends, not the table, keeps their order: friends "5,2,9" with
            // appfriends "2" give "5,9".
            for (int i = 0; i < friends->size(); ++i) {
                const lang::DObjectPtr id(friends->elementAt(i));
                if (!appUsers->containsKey(id)) others->addElement(id);
            }
            return friendIdArray(others);
        }
        default:
            return friendIdArray(DVectorPtr(new DVector()));
    }
}

IUserArrayPtr idOnlyUsers(const ISubNetworkTypePtr& kind, const DStringArrayPtr& ids) {
    IUserArrayPtr users(new IUserArray(ids->length()));
    for (int i = 0; i < ids->length(); ++i)
        users->setElementAt(i, new User(kind, DStringPtr(ids->elementAt(i)), nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr));
    return users;
}

DStringPtr installationId(AbstractSubNetwork& network, const char16_t* prefix, const char16_t* key) {
    const PropertiesManagerPtr props = network.getProperties();
    DStringPtr upid = props->getString(DStringPtr(key));
    if (upid) return upid;
    // The low 32 bits are printed as a signed number, so the text may hold a minus sign:
    // 1700000000000 ms becomes -807049216, and the id reads prefix, "-807049216", "-", random
    // number.
    const auto now = static_cast<int32_t>(static_cast<uint32_t>(lang::DSystem::currentTimeMillis(true)));
    upid = DStringPtr(prefix) + lang::DInteger::toString(now) + u"-" + lang::DInteger::toString(Utils::randomInt(1111, 9999));
    props->setString(DStringPtr(key), upid);
    // Saved before it is returned, so that later runs find the same id instead of making another,
    // which would look like a changed player.
    props->save();
    return upid;
}

bool differsFromLastLogin(const DStringPtr& upid, const char16_t* lastKey) {
    // A null id counts as different, and the test for it must come first because equals is called
    // on the id.
    return !upid || !upid->equals(BKLib::getStoredProperty(DStringPtr(lastKey)));
}

void rememberLastLogin(const DStringPtr& upid, const char16_t* lastKey) {
    BKLib::putStoredProperty(DStringPtr(lastKey), upid);
    BKLib::saveStoredProperties();
}

IUserPtr userWithCommonFields(const ISubNetworkTypePtr& kind, const DHashtablePtr& table) {
    if (!table) return nullptr;
    const DStringPtr id = tableText(table, u"id");
    // Trimmed like the ids in friendIdVector, so that a user's id and the same id in a friend list
    // compare equal.
    if (!id || id->trim()->length() == 0) return nullptr;
    const IUserPtr user(new User(kind, id->trim(), nullptr, tableText(table, u"email"), nullptr, nullptr,
                                 tableText(table, u"avatar"), nullptr));
    // Both lists stay unsplit text, null when the table lacks them; splitIdList reads null as no
    // friends.
    user->setFriends(tableText(table, u"friends"));
    user->setProperty(DStringPtr(u"appfriends"), tableText(table, u"appfriends"));
    return user;
}

void FriendListAction::onUsersFilled(const IUserArrayPtr& users, const ResultStatePtr& state, void*,
                                     const ISubNetworkPtr&) {
    completeWithValue(state && state->isSuccess() ? users : IUserArrayPtr(), state, nullptr, nullptr);
}

}  // namespace com::brightkeel::sdk::socialnetwork
