/*
 * Drives the Facebook extension for login, profile, graph requests and dialogs. Most calls follow
 * one path: check the login, build a request or dialog on the session, wrap the caller's delegate
 * and this back-end's serial in a CallContext, and start it with a callback that receives that
 * context. A refused start runs the same callback at once with a failure, so callers must expect
 * an answer before the call returns. The session is shared by all requests and is made in the
 * constructor; pending and results belong to the profile fetch, and loginBusy keeps a second login
 * out.
 */
#include "sdk/socialnetwork/backends/facebook/sn_facebook.h"

#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/socialnetwork/backends/facebook/sn_facebook_context.h"

namespace socialnetworks {

using qmt::util::DHashtablePtr;

namespace {

// openSession passes the length 3 as a separate argument, so adding or removing an entry means
// changing that number too.
const char* const kLoginPermissions[] = {"email", "user_friends", "public_profile"};
constexpr int32_t kLoginMode = 2;
constexpr int32_t kRefused = 1;
// The result a refused start hands its callback.
constexpr int32_t kFailure = 1;
// Callbacks take the result by address, which is why these are named constants and not literals at
// the call.
constexpr int32_t kSuccess = 0;

using ReplyCallback = void (*)(void*, const int32_t*, void*);

// Sends a request; a refusal runs its callback at once.
void sendRequest(void* request, ReplyCallback callback, void* context) {
    // The callback gets the same request and context as it would with a real reply, so a refusal
    // needs no separate handling by the callers.
    if (zu::k7qFacebookRequestSend(request, reinterpret_cast<const void*>(callback), context) == kRefused)
        callback(request, &kFailure, context);
}

lang::DObjectPtr text(const char16_t* t) { return lang::DObjectPtr(lang::DStringPtr(t)); }

void addRequestParam(void* request, const char* name, const char* value) {
    zu::k7qFacebookRequestAddParam(request, name, value);
}

void addDialogParam(void* dialog, const char* name, const lang::DStringPtr& value) {
    // The converted bytes live only until this statement ends. A null value raises
    // DNullPointerException, so callers leave out unset texts.
    zu::k7qFacebookDialogAddParam(dialog, name, Utf8Arg(value).get());
}

}  // namespace

int SNFacebook_platform::liveContexts() { return facebook_detail::g_liveContexts; }

// The key falls back to the id and then to an empty text, so apiKey is never null and publish can
// add it without a test.
SNFacebook_platform::SNFacebook_platform(const lang::DStringPtr& appId, const lang::DStringPtr& appKey)
    : appId(appId),
      apiKey(appKey ? appKey : appId ? appId : lang::DStringPtr(u"")),
      pending(newValueTable()),
      results(newValueTable()),
      serial(FacebookLive::add(this)) {
    createSession();
}

SNFacebook_platform::~SNFacebook_platform() {
    // Taken off the table first, so that an answer arriving while the session is being deleted no
    // longer finds this back-end.
    FacebookLive::remove(serial);
    if (session) zu::k7qFacebookSessionDelete(session);
}

void SNFacebook_platform::createSession() {
    session = appId ? zu::k7qFacebookSessionNew(Utf8Arg(appId).get()) : zu::k7qFacebookSessionNew(nullptr);
}

void SNFacebook_platform::resetSession(const lang::DStringPtr& value) {
    // "_RESTORE" makes a new session with the present id. Any other value replaces the id, and
    // null clears it, so that createSession passes null to the extension.
    if (!value || !value->equals(u"_RESTORE")) appId = value;
    if (session) zu::k7qFacebookSessionDelete(session);
    session = nullptr;
    createSession();
}

int32_t SNFacebook_platform::logout() { return zu::k7qFacebookSessionLogout(session); }

bool SNFacebook_platform::isLoggedIn() { return zu::k7qFacebookSessionIsLoggedIn(session) == 1; }

void SNFacebook_platform::login(const ResultDelegate& delegate) {
    if (loginBusy) {
        if (delegate.isSet()) delegate.invoke(kLoginBusy, nullptr);
        return;
    }
    // Set before openSession, because a refused or already open login runs onLoginResult before
    // that call returns.
    loginBusy = true;
    openSession(delegate);
}

void SNFacebook_platform::openSession(const ResultDelegate& delegate) {
    // A callback may run inside this call and report to a delegate that drops the last outside
    // reference; the hold keeps the object alive until the end.
    const lang::DObjectPtr hold(this);
    if (!session) resetSession(lang::DStringPtr(u"_RESTORE"));
    auto* context = new CallContext(serial, delegate, CallContext::kNone);
    // With a session already logged in the extension is not asked; the success takes the same path
    // as a real login answer.
    if (isLoggedIn()) {
        onLoginResult(session, &kSuccess, context);
        return;
    }
    if (zu::k7qFacebookSessionLogin(session, reinterpret_cast<const void*>(&onLoginResult), context, kLoginPermissions,
                                    3, kLoginMode) == kRefused)
        onLoginResult(session, &kFailure, context);
}

void SNFacebook_platform::requestProfile(const ResultDelegate& delegate) {
    const lang::DObjectPtr hold(this);
    if (!session) resetSession(lang::DStringPtr(u"_RESTORE"));
    // The position decides the kind noted in pending: 1 for the player, 2 for the friends, 3 for
    // the friends' "installed" field, 4 for the picture. The order here must match what reads
    // those numbers.
    void* requests[4] = {
        zu::k7qFacebookGraphRequestNew(session, "me", nullptr),
        zu::k7qFacebookGraphRequestNew(session, "me/friends", nullptr),
        zu::k7qFacebookGraphRequestNew(session, "me/friends", nullptr),
        zu::k7qFacebookGraphRequestNew(session, "me/picture", nullptr),
    };
    // Emptied so that values of an earlier fetch do not mix with this one.
    results->clear();
    // Replies are told apart by their handle: without four distinct handles the fetch cannot
    // complete, so it fails at once.
    bool usable = true;
    // Compares each handle with those before it. If the first and third were equal, one key in
    // pending would have to stand for both kind 1 and kind 3.
    for (int i = 0; i < 4; ++i) {
        usable = usable && requests[i];
        for (int j = 0; j < i; ++j) usable = usable && requests[i] != requests[j];
    }
    if (!usable) {
        for (void* r : requests)
            if (r) zu::k7qFacebookRequestDelete(r);
        // The fetch ends here without a reply, so the flag is cleared now; otherwise later logins
        // would keep getting kLoginBusy.
        loginBusy = false;
        if (delegate.isSet()) delegate.invoke(kFailed, lang::DObjectPtr(results));
        return;
    }
    addRequestParam(requests[1], "limit", "1000");
    addRequestParam(requests[2], "fields", "id,installed");
    addRequestParam(requests[2], "limit", "1000");
    addRequestParam(requests[3], "redirect", "false");
    addRequestParam(requests[3], "type", "large");
    // The key is the handle's address as decimal text. All four entries must be in place before
    // the first send, since a refused send runs onProfileReply at once.
    for (int kind = 1; kind <= 4; ++kind)
        pending->put(lang::DObjectPtr(lang::DLong::toString(reinterpret_cast<intptr_t>(requests[kind - 1]))),
                     lang::DObjectPtr(lang::DInteger::toString(kind)));
    auto* context = new CallContext(serial, delegate, CallContext::kNone);
    // One context serves all four requests, so the count is set in full before any of them can be
    // answered.
    context->outstanding = 4;
    for (void* request : requests) sendRequest(request, &onProfileReply, context);
}

void SNFacebook_platform::getUserInfo(const lang::DStringPtr& path, const ResultDelegate& delegate) {
    if (!isLoggedIn()) {
        if (delegate.isSet()) delegate.invoke(kNotLoggedIn, nullptr);
        return;
    }
    // "me" and "1234_5" pass, while "me/friends" and "12?fields=id" end with kFailed before a
    // request is made.
    if (!isPlainId(path)) {
        if (delegate.isSet()) delegate.invoke(kFailed, nullptr);
        return;
    }
    const lang::DObjectPtr hold(this);
    void* request = zu::k7qFacebookGraphRequestNew(session, Utf8Arg(path).get(), nullptr);
    auto* context = new CallContext(serial, delegate, CallContext::kNone);
    sendRequest(request, &onGraphReply, context);
}

void SNFacebook_platform::getAppRequests(const ResultDelegate& delegate) {
    // An unset delegate is an error here, not a silent call as in the other methods, so the report
    // below needs no isSet test.
    if (!delegate.isSet()) lang::throwException(lang::DIllegalArgumentException);
    if (!isLoggedIn()) {
        delegate.invoke(kNotLoggedIn, nullptr);
        return;
    }
    const lang::DObjectPtr hold(this);
    void* request = zu::k7qFacebookGraphRequestNew(session, "me/apprequests", nullptr);
    addRequestParam(request, "limit", "1000");
    auto* context = new CallContext(serial, delegate, CallContext::kNone);
    sendRequest(request, &onAppRequestsReply, context);
}

void SNFacebook_platform::deleteRequest(const lang::DStringPtr& requestId,
                                        const lang::WeakDelegate1<int32_t>& delegate) {
    // This delegate type counts as set when it has either a target or a function, the same test
    // that reportStatus uses.
    const bool set = delegate.target || delegate.function;
    if (!isLoggedIn()) {
        if (set) delegate.invoke(kNotLoggedIn);
        return;
    }
    // The id comes from a reply and becomes a path: only a plain id may.
    if (!isPlainId(requestId)) {
        if (set) delegate.invoke(kBadRequest);
        return;
    }
    const lang::DObjectPtr hold(this);
    void* request = zu::k7qFacebookGraphRequestNew(session, Utf8Arg(requestId).get(), "DELETE");
    // The delegate takes only a status, so the context is made without a kind.
    auto* context = new CallContext(serial, delegate);
    sendRequest(request, &onDeleteReply, context);
}

void SNFacebook_platform::startDialog(void* dialog, CallContext* context) {
    // The error test is reached only when the show was not refused; in both cases the dialog ends
    // through onDialogResult with a failure.
    if (zu::k7qFacebookDialogShow(dialog, reinterpret_cast<const void*>(&onDialogResult), context) == kRefused ||
        zu::k7qFacebookDialogHasError(dialog))
        onDialogResult(dialog, &kFailure, context);
}

void SNFacebook_platform::showRequestDialog(const DHashtablePtr& parameters, const ResultDelegate& delegate) {
    if (!isLoggedIn()) {
        if (delegate.isSet()) delegate.invoke(kNotLoggedIn, nullptr);
        return;
    }
    const lang::DObjectPtr hold(this);
    void* dialog = zu::k7qFacebookDialogNew(session, "apprequests");
    if (parameters) {
        for (int i = 0; i < parameters->size(); ++i) {
            lang::DObject* key = parameters->keyAt(i);
            lang::DObject* value = parameters->valueAt(i);
            // The class is tested by name because the casts below are unchecked. Entries that are
            // not text on both sides are skipped, and the rest still go to the dialog.
            if (!key || !key->instanceOf("DString") || !value->instanceOf("DString")) continue;
            zu::k7qFacebookDialogAddParam(dialog, Utf8Arg(lang::DStringPtr(static_cast<lang::DString*>(key))).get(),
                                          Utf8Arg(lang::DStringPtr(static_cast<lang::DString*>(value))).get());
        }
    }
    startDialog(dialog, new CallContext(serial, delegate, CallContext::kRequestDialog));
}

void SNFacebook_platform::invite(const lang::DStringPtr& message, const lang::DStringPtr& to,
                                 const ResultDelegate& delegate) {
    if (!isLoggedIn()) {
        if (delegate.isSet()) delegate.invoke(kNotLoggedIn, nullptr);
        return;
    }
    // With "42" as the receiver and no message, the table holds to=42 and filters=app_non_users.
    // showRequestDialog then copies each pair into the dialog.
    const DHashtablePtr parameters = newValueTable();
    if (to) parameters->put(text(u"to"), lang::DObjectPtr(to));
    parameters->put(text(u"filters"), text(u"app_non_users"));
    // An invitation may come without a text: the dialog then has no "message".
    if (message) parameters->put(text(u"message"), lang::DObjectPtr(message));
    showRequestDialog(parameters, delegate);
}

void SNFacebook_platform::publish(const lang::DStringPtr& name, const lang::DStringPtr& caption,
                                  const lang::DStringPtr& link, const lang::DStringPtr& description,
                                  const lang::DStringPtr& picture, const ResultDelegate& delegate) {
    if (!isLoggedIn()) {
        if (delegate.isSet()) delegate.invoke(kNotLoggedIn, nullptr);
        return;
    }
    const lang::DObjectPtr hold(this);
    void* dialog = zu::k7qFacebookDialogNew(session, "stream.publish");
    addDialogParam(dialog, "api_key", apiKey);
    // Holds references to the parameters, not copies; they stay valid because the array is used
    // only within this call.
    const struct {
        const char* name;
        const lang::DStringPtr& value;
    } optional[] = {{"name", name}, {"caption", caption}, {"link", link}, {"description", description}, {"picture", picture}};
    // Unset texts are left out of the dialog, since converting null would raise an exception.
    for (const auto& p : optional)
        if (p.value) addDialogParam(dialog, p.name, p.value);
    startDialog(dialog, new CallContext(serial, delegate, CallContext::kPublish));
}

}  // namespace socialnetworks
