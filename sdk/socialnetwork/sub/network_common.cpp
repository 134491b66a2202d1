/*
 * Turns comma-separated id lists and string tables into id arrays and user objects for the social
 * networks. An id list passes through a vector that drops blank entries and then becomes an
 * exactly sized array. friendIdsOf picks which of a user's two stored lists to use, or takes their
 * difference. userWithCommonFields fills those same lists from a table, so a user built here can
 * go straight to friendIdsOf.
 */
#include "sdk/socialnetwork/sub/network_common.h"

#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DStringArray;
using lang::DStringArrayPtr;
using lang::DStringPtr;
using qmt::util::DHashtablePtr;
using qmt::util::DVector;
using qmt::util::DVectorPtr;

// The checks run in this order and stop at the first that fails, so extensionPresent_ is called
// only after checkSupport passes. A missing or empty app id setting also makes the kind
// unsupported.
bool ExtensionNetworkKind::isSupported() {
    if (!checkSupport() || !extensionPresent_()) return false;
    const DStringPtr appId = BKLib::getProperty(DStringPtr(appIdKey_));
    return appId && appId->length() > 0;
}

namespace {

// Never returns null: null or empty text gives an empty vector. Ids are trimmed and blank ones
// dropped, while order and duplicates stay, so "7, 8,,7" gives 7, 8, 7.
DVectorPtr idVector(const DStringPtr& text) {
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

// The cast is unchecked, so the vector may hold only DString elements, as those built by idVector
// do.
DStringArrayPtr idArray(const DVectorPtr& ids) {
    DStringArrayPtr out(new DStringArray(ids->size()));
    for (int i = 0; i < ids->size(); ++i) out->setElementAt(i, static_cast<lang::DString*>(ids->elementAt(i)));
    return out;
}

}  // namespace

DStringArrayPtr splitIdList(const DStringPtr& text) { return idArray(idVector(text)); }

DStringArrayPtr friendIdsOf(const IUserPtr& user, ISubNetwork::FriendListFilter filter) {
    if (!user) return idArray(DVectorPtr(new DVector()));
    switch (static_cast<int32_t>(filter)) {
        case 0:
            return splitIdList(user->getFriends());
        case 1:
            return splitIdList(user->getProperty(DStringPtr(u"appfriends")));
        // Friends who are not in "appfriends", in friend order: friends "1,2,3" with appfriends
        // "2" leave 1 and 3. With no "appfriends" property, all friends remain.
        case 2: {
            const DVectorPtr friends = idVector(user->getFriends());
            const DVectorPtr users = idVector(user->getProperty(DStringPtr(u"appfriends")));
            DVectorPtr others(new DVector());
            for (int i = 0; i < friends->size(); ++i) {
                const lang::DObjectPtr id(friends->elementAt(i));
                if (!users->contains(id)) others->addElement(id);
            }
            return idArray(others);
        }
        default:
            return idArray(DVectorPtr(new DVector()));
    }
}

// Users come out at the same index as their ids. The array itself must not be null, which
// splitIdList and friendIdsOf guarantee for theirs.
IUserArrayPtr idOnlyUsers(const ISubNetworkTypePtr& kind, const DStringArrayPtr& ids) {
    IUserArrayPtr users(new IUserArray(ids->length()));
    for (int i = 0; i < ids->length(); ++i)
        users->setElementAt(i, new User(kind, DStringPtr(ids->elementAt(i)), nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr));
    return users;
}

DHashtablePtr asTable(const lang::DObjectPtr& value) {
    return DHashtablePtr(dynamic_cast<qmt::util::DHashtable*>(value.raw()));
}

// Accepts a null table, and an entry of another type reads as null, just like an absent one.
DStringPtr tableText(const DHashtablePtr& table, const char16_t* key) {
    if (!table) return nullptr;
    return DStringPtr(dynamic_cast<lang::DString*>(table->get(lang::DObjectPtr(DStringPtr(key)))));
}

// The id is the one required field: without it, or with a blank one, there is no user. The other
// texts may be null, and a missing friend list later reads as an empty one in friendIdsOf.
IUserPtr userWithCommonFields(const ISubNetworkTypePtr& kind, const DHashtablePtr& table) {
    if (!table) return nullptr;
    const DStringPtr id = tableText(table, u"id");
    if (!id || id->trim()->length() == 0) return nullptr;
    const IUserPtr user(new User(kind, id->trim(), nullptr, tableText(table, u"email"), nullptr, nullptr,
                                 tableText(table, u"avatar"), nullptr));
    user->setFriends(tableText(table, u"friends"));
    user->setProperty(DStringPtr(u"appfriends"), tableText(table, u"appfriends"));
    return user;
}

// Users are passed on only with a successful state. A null state counts as failure, so a partly
// filled array never goes out beside an error.
void FriendListAction::onUsersFilled(const IUserArrayPtr& users, const ResultStatePtr& state, void*,
                                     const ISubNetworkPtr&) {
    completeWithValue(state && state->isSuccess() ? users : IUserArrayPtr(), state, nullptr, nullptr);
}

}  // namespace com::brightkeel::sdk::socialnetwork
