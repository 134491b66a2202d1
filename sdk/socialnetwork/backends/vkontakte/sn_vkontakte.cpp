/*
 * Drives a VKontakte session through the k8qVkontakte extension: login, profile, user lookups,
 * invitations and posts. A login runs in steps: startLogin notes the delegate and the back-end in
 * process-wide variables, onLoginResult stores the token and asks for the profile, and
 * onProfileReply fills a table and reports it. Other requests travel with a heap CallContext that
 * holds their delegate and is freed by the reply callback. Profile and user replies are collected
 * in a back-end's single results table, which is emptied when a request is sent and filled when
 * its answer arrives.
 */
#include "sdk/socialnetwork/backends/vkontakte/sn_vkontakte.h"

#include <cstring>
#include <memory>

#include "engine/core/ext_stubs.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/socialnetwork/password_vault.h"

namespace socialnetworks {

using com::brightkeel::sdk::quillcrest::PasswordVault;

using qmt::util::DHashtable;
using qmt::util::DHashtablePtr;

namespace {

using VkontakteLive = LiveBackends<SNVkontakte_platform>;

int g_liveContexts = 0;
// Covers a login up to its token result; the profile request that follows no longer counts as
// busy.
bool g_loginBusy = false;
// The back-end that started the last login, by serial; 0 once it was released.
uintptr_t g_currentInstance = 0;
ResultDelegate g_pendingLoginDelegate;

SNVkontakte_platform* currentInstance() { return VkontakteLive::find(g_currentInstance); }

const char* utf8OrNull(const std::unique_ptr<Utf8Arg>& arg) { return arg ? arg->get() : nullptr; }
// Keeps a null text apart from an empty one: null reaches the extension as a null pointer. The
// caller must hold the returned object until the extension call is over, since utf8OrNull only
// lends its buffer.
std::unique_ptr<Utf8Arg> optionalArg(const lang::DStringPtr& text) {
    return text ? std::make_unique<Utf8Arg>(text) : nullptr;
}

lang::DStringPtr key(const char16_t* name) { return lang::DStringPtr(name); }

// The key's value + "," + the text, or the text alone.
void append(DHashtable& table, const lang::DStringPtr& name, const lang::DStringPtr& text) {
    auto* old = static_cast<lang::DString*>(table.get(name));
    // The cast relies on the name holding a text, the only kind of value onProfileReply stores.
    // Appending "5", "7" and "9" in turn leaves "5,7,9".
    if (!old) {
        table.put(name, text);
        return;
    }
    table.put(name, lang::DString::concat(lang::DString::concat(old, u",").get(), text.get()));
}

// Fills the reply table; a name or value that is not UTF-8 fails the whole reply.
template <class Walk>
void walkAndReport(const ResultDelegate& delegate, const DHashtablePtr& table, Walk walk) {
    // The flag moves the report out of the try block, so an exception thrown by the receiver is
    // not taken for an unreadable reply and reported a second time. Entries stored before a
    // failure stay in the table, but it is not handed out.
    bool readable = true;
    try {
        walk();
    } catch (const lang::DExceptionBase&) {
        readable = false;
    }
    if (!readable) return reportResult(delegate, SNVkontakte_platform::kFailed, nullptr);
    reportResult(delegate, SNVkontakte_platform::kOk, lang::DObjectPtr(table));
}

// Array items have no name, and strcmp must not get a null pointer, so they match nothing.
bool named(const cJSON* element, const char* name) { return element->string && std::strcmp(element->string, name) == 0; }

}  // namespace

// What a request needs when its answer comes: the serial of the back-end that asked and one of the
// two delegates, depending on the constructor used. The reply callback owns it and deletes it.
struct SNVkontakte_platform::CallContext {
    CallContext(uintptr_t owner, const ResultDelegate& delegate) : owner(owner), delegate(delegate) { ++g_liveContexts; }
    CallContext(uintptr_t owner, const lang::WeakDelegate1<int32_t>& statusDelegate)
        : owner(owner), statusDelegate(statusDelegate) {
        ++g_liveContexts;
    }
    // A copy would not be counted on creation, yet its destructor would lower g_liveContexts.
    CallContext(const CallContext&) = delete;
    CallContext& operator=(const CallContext&) = delete;
    ~CallContext() { --g_liveContexts; }

    uintptr_t owner;
    ResultDelegate delegate;
    lang::WeakDelegate1<int32_t> statusDelegate;
};

bool SNVkontakte_platform::isLoginBusy() { return g_loginBusy; }
int SNVkontakte_platform::liveContexts() { return g_liveContexts; }

SNVkontakte_platform::SNVkontakte_platform(const SNPropertiesManagerPtr& properties, const lang::DStringPtr& appId)
    : properties(properties), appId(appId), results(newValueTable()), serial(0) {
    // Checked before the serial is taken: a constructor that throws gets no destructor call, so an
    // entry made earlier would stay in the live list.
    if (!properties) lang::throwException(lang::DIllegalArgumentException);
    serial = VkontakteLive::add(this);
    // The optional argument is a temporary that lasts until the end of this statement, long enough
    // for the call.
    zu::k8qVkontakteInit(utf8OrNull(optionalArg(appId)));
}

SNVkontakte_platform::~SNVkontakte_platform() {
    VkontakteLive::remove(serial);
    // A login answer that arrives later then finds no back-end. The busy flag stays as it is,
    // because onLoginResult clears it even without one.
    if (g_currentInstance == serial) g_currentInstance = 0;
}

void SNVkontakte_platform::saveToken(const lang::DStringPtr& token) {
    if (!token || token->length() == 0) return;
    // Kept only sealed: without a key the next login asks again.
    const lang::DStringPtr sealed = PasswordVault::seal(token, PasswordVault::Use::kNetworkToken);
    if (!sealed) return;
    properties->setString(key(kTokenKey), sealed);
    properties->save();
}

// A plain stored token is replaced by its sealed form in the properties but returned as it was
// read, so the current login can still use it.
lang::DStringPtr SNVkontakte_platform::loadToken() {
    const lang::DStringPtr stored = properties->getString(key(kTokenKey));
    if (!stored || PasswordVault::isSealed(stored)) return PasswordVault::unseal(stored, PasswordVault::Use::kNetworkToken);
    // An earlier version kept the token in the clear: it is sealed now, or goes.
    properties->setString(key(kTokenKey), PasswordVault::seal(stored, PasswordVault::Use::kNetworkToken));
    properties->save();
    return stored;
}

void SNVkontakte_platform::forgetToken() {
    // With nothing stored there is nothing to erase, which saves writing the properties.
    if (!properties->getString(key(kTokenKey))) return;
    properties->setString(key(kTokenKey), nullptr);
    properties->save();
}

void SNVkontakte_platform::login(const ResultDelegate& delegate, bool relogin) {
    if (g_loginBusy) {
        // The refusal goes to the new caller's delegate; g_pendingLoginDelegate still belongs to
        // the login under way.
        reportResult(delegate, kLoginBusy, nullptr);
        return;
    }
    g_loginBusy = true;
    startLogin(delegate, relogin);
}

void SNVkontakte_platform::startLogin(const ResultDelegate& delegate, bool relogin) {
    // Both variables are set before any extension call, because the callback reads them and might
    // run inside the call.
    g_pendingLoginDelegate = delegate;
    g_currentInstance = serial;
    const lang::DStringPtr token = loadToken();
    const void* callback = reinterpret_cast<const void*>(&onLoginResult);
    // A relogin ends the session and passes over the stored token, so that it is not simply
    // resumed.
    if (relogin)
        zu::k8qVkontakteLogout();
    else if (token && token->length() > 0)
        zu::k8qVkontakteResumeSession(callback, Utf8Arg(token).get());
    // Asked only now, after the logout or the resume: authorization starts just when no session
    // exists. If resuming has already produced one, this step is skipped.
    if (!isLoggedIn()) zu::k8qVkontakteAuthorize(callback, kAccessMask, 0, 0, 1);
}

void SNVkontakte_platform::logout() {
    // Nothing of the session outlives it.
    forgetToken();
    // The session belongs to the process, so only the back-end that started the last login ends
    // it; another one merely forgets its stored token.
    if (g_currentInstance == serial) zu::k8qVkontakteLogout();
}

bool SNVkontakte_platform::isLoggedIn() { return zu::k8qVkontakteIsLoggedIn(); }

// A null list is a caller's error and throws even when logged out; a missing login and an empty
// list are reported to the delegate, in that order.
void SNVkontakte_platform::getUsersInfo(const lang::DStringPtr& ids, const ResultDelegate& delegate) {
    if (!ids) lang::throwException(lang::DIllegalArgumentException);
    if (!isLoggedIn()) return reportResult(delegate, kNotLoggedIn, nullptr);
    if (ids->length() == 0) return reportResult(delegate, kFailed, nullptr);
    // Cleared only after the checks, so a refused call leaves the earlier results in place.
    results->clear();
    const Utf8Arg list(ids);
    zu::k8qVkontakteRequestUsers(reinterpret_cast<const void*>(&onUsersReply), list.get(),
                                 new CallContext(serial, delegate));
}

void SNVkontakte_platform::invite(const lang::DStringPtr& friendId, const lang::DStringPtr& message,
                                  const lang::WeakDelegate1<int32_t>& delegate) {
    if (!friendId) lang::throwException(lang::DIllegalArgumentException);
    if (!isLoggedIn()) return reportStatus(delegate, kNotLoggedIn);
    if (friendId->length() == 0) return reportStatus(delegate, kFailed);
    // The message may be null. The named variable keeps its converted text alive during the call
    // below.
    const auto text = optionalArg(message);
    zu::k8qVkontakteInvite(reinterpret_cast<const void*>(&onSendResult),
                           com::brightkeel::sdk::Utils::parseInt(friendId, 0), utf8OrNull(text),
                           new CallContext(serial, delegate));
}

void SNVkontakte_platform::publish(const lang::DStringPtr& text, const lang::DStringPtr& link,
                                   const lang::WeakDelegate1<int32_t>& delegate) {
    if (!text) lang::throwException(lang::DIllegalArgumentException);
    if (!isLoggedIn()) return reportStatus(delegate, kNotLoggedIn);
    if (text->length() == 0) return reportStatus(delegate, kFailed);
    const Utf8Arg body(text);
    const auto address = optionalArg(link);
    // The user id is known only after a login's profile has been read; until then the owner is
    // passed as 0.
    const int32_t owner = currentUserId ? com::brightkeel::sdk::Utils::parseInt(currentUserId, 0) : 0;
    zu::k8qVkontaktePublish(reinterpret_cast<const void*>(&onSendResult), owner, body.get(), utf8OrNull(address),
                            new CallContext(serial, delegate));
}

void SNVkontakte_platform::onLoginResult(const char* token) {
    guardedCallback([&] {
        // Cleared before any return, so neither a login without a token nor a released back-end
        // blocks the next login.
        g_loginBusy = false;
        if (!token) return reportResult(g_pendingLoginDelegate, kNoToken, nullptr);
        SNVkontakte_platform* self = currentInstance();
        if (!self) return;  // released while logging in: nobody to report to
        self->saveToken(lang::DString::fromUTF8(token));
        self->results->clear();
        // No CallContext goes along, and that is how onProfileReply recognizes the login's own
        // profile and reports to the pending login delegate.
        zu::k8qVkontakteRequestProfile(reinterpret_cast<const void*>(&onProfileReply));
    });
}

void SNVkontakte_platform::onProfileReply(const char* json, void* context) {
    const std::unique_ptr<CallContext> owned(static_cast<CallContext*>(context));
    guardedCallback([&] {
        const ResultDelegate& delegate = owned ? owned->delegate : g_pendingLoginDelegate;
        SNVkontakte_platform* self = currentInstance();
        const JsonTree tree = parseJson(json);
        // Without text, with text that is not JSON, or with nobody left to hold the table.
        if (!tree || !self) return reportResult(delegate, kFailed, nullptr);
        DHashtable& table = *self->results;
        walkAndReport(delegate, self->results, [&] {
            // Walks three levels below the root, whatever the outer name. For
            // {"r":{"u":{"id":"5","photo_max":"p"},"friends":{"items":["1","2"]},"appfriends":["3","4"]}}
            // the table gets "id" = "5", "avatar" = "p", "friends" = "1,2" and "appfriends" =
            // "3,4". Friends lie one level deeper than the rest, hence the extra loop.
            for (const cJSON* a = tree->child; a; a = a->next)
                for (const cJSON* b = a->child; b; b = b->next)
                    for (const cJSON* c = b->child; c; c = c->next) {
                        if (named(b, "friends")) {
                            for (const cJSON* d = c->child; d; d = d->next)
                                append(table, key(u"friends"), jsonMemberText(d));
                        } else if (named(b, "appfriends")) {
                            append(table, key(u"appfriends"), jsonMemberText(c));
                        } else if (named(c, "photo_max")) {
                            table.put(key(u"avatar"), jsonMemberText(c));
                        } else if (c->string) {
                            const lang::DStringPtr v = jsonMemberText(c);
                            table.put(jsonName(c), v);
                            // Only the login's own profile, which has no context, may set the id
                            // that publish uses as owner.
                            if (!owned && named(c, "id")) self->currentUserId = v;
                        }
                    }
        });
    });
}

void SNVkontakte_platform::onUsersReply(const char* json, void* context) {
    const std::unique_ptr<CallContext> owned(static_cast<CallContext*>(context));
    guardedCallback([&] {
        const ResultDelegate& delegate = owned ? owned->delegate : g_pendingLoginDelegate;
        SNVkontakte_platform* self = currentInstance();
        const JsonTree tree = parseJson(json);
        // A request with a context also fails once the back-end that asked is gone, even if
        // another one is current.
        if (!tree || !self || (owned && !VkontakteLive::find(owned->owner)))
            return reportResult(delegate, kFailed, nullptr);
        walkAndReport(delegate, self->results, [&] {
            // Each child of the root is one user. {"a":{"id":"7","photo_max":"p"}} gives "7" ->
            // {"id": "7", "avatar": "p"}: the id is the key and also stays among the members.
            for (const cJSON* u = tree->child; u; u = u->next) {
                const DHashtablePtr user = newValueTable();
                lang::DStringPtr id;
                for (const cJSON* f = u->child; f; f = f->next) {
                    if (!f->string) continue;
                    const lang::DStringPtr v = jsonMemberText(f);
                    if (named(f, "id")) id = v;
                    user->put(named(f, "photo_max") ? key(u"avatar") : jsonName(f), v);
                }
                if (id) self->results->put(id, user);  // a user without an id cannot be looked up
            }
        });
    });
}

// Serves both invite and publish: a nonzero flag is reported as kOk, zero as kFailed. Without a
// context there is no delegate to tell.
void SNVkontakte_platform::onSendResult(int32_t flag, void* context) {
    const std::unique_ptr<CallContext> owned(static_cast<CallContext*>(context));
    guardedCallback([&] {
        if (!owned) return;
        reportStatus(owned->statusDelegate, flag ? kOk : kFailed);
    });
}

}  // namespace socialnetworks
