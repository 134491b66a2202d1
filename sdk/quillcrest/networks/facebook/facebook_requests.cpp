// Facebook posts, invitations and app-request messages.
#include "sdk/quillcrest/networks/facebook/facebook_actions.h"

#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DObjectPtr;
using lang::DStringPtr;
using qmt::util::DHashtable;
using qmt::util::DHashtablePtr;
using qmt::util::DVector;
using qmt::util::DVectorPtr;

namespace {

// Wraps a literal as the object type that the request tables take for their keys.
DObjectPtr requestKey(const char16_t* text) { return DObjectPtr(DStringPtr(text)); }

// Gives null for a null value and for one that is not a string, so callers test the result instead
// of the type.
DStringPtr requestText(lang::DObject* value) { return DStringPtr(dynamic_cast<lang::DString*>(value)); }

}  // namespace

// ---- posts

Facebook::Publish_Action::Publish_Action(const PostPtr& post, const Observer& observer, const ActionParams& params,
                                         void* userData, const FacebookPtr& network)
    : AuthorizedAction(observer, params, userData, ISubNetworkPtr(network)), post(post), owner(network) {
    name = DStringPtr(u"Facebook::Publish_Action");
    setSyncTag(DStringPtr(kSyncTag));
}

void Facebook::Publish_Action::doExecute(const ISubNetworkPtr&, const Observer& completion) {
    if (!post) return completion.invoke(codeState(ResultState::kMissingInput), nullptr, nullptr);
    // A post without a link of its own points to the application's page.
    const DStringPtr link = post->link ? post->link : applicationPageAddress();
    owner->getBackend()->publish(post->name, post->caption, link, post->description, post->picture,
                                 ::socialnetworks::ResultDelegate::bind<&Publish_Action::onPublished>(this));
}

// Only the status matters here; the value that comes with the reply is ignored.
void Facebook::Publish_Action::onPublished(int32_t status, const DObjectPtr&) { finish(statusToResultState(status)); }

// ---- dialogs naming their recipients

FacebookDialogAction::FacebookDialogAction(const Observer& observer, const ActionParams& params, void* userData,
                                           const FacebookPtr& network)
    : AuthorizedAction(observer, params, userData, ISubNetworkPtr(network)), owner(network) {
    setSyncTag(DStringPtr(Facebook::kSyncTag));
}

// Returns the first Facebook user among the candidates with this id. Null means no match, no
// candidates or a blank id, and onDialogResult then builds a new user.
IUserPtr FacebookDialogAction::findAmong(const IUserArrayPtr& candidates, const DStringPtr& id) {
    if (!candidates || !id || id->trim()->length() == 0) return nullptr;
    for (int i = 0; i < candidates->length(); ++i) {
        const IUserPtr u(candidates->elementAt(i));
        if (SubNetworkType::ownsUser(Facebook::TYPE(), u) && u->getId()->equals(id)) return u;
    }
    return nullptr;
}

// Shared reply handler of the invitation and message dialogs. The reply names the recipients as
// ids separated by commas; each becomes a user, either found by lookup or newly made. For
// "101,,102" the empty middle part is skipped and two users result.
void FacebookDialogAction::onDialogResult(int32_t status, const DObjectPtr& value) {
    const ResultStatePtr state = Facebook::statusToResultState(status);
    if (!state->isSuccess()) return completeWithValue(nullptr, state, nullptr, nullptr);
    DVectorPtr list(new DVector());
    bool newUsers = false;
    // A successful reply without text is not an error: the list stays empty and an empty array is
    // delivered.
    if (const DStringPtr ids = requestText(value.raw())) {
        const lang::DStringArrayPtr parts = Utils::split(ids, u',');
        for (int i = 0; i < parts->length(); ++i) {
            const DStringPtr part(parts->elementAt(i));
            if (!part || part->trim()->length() == 0) continue;
            IUserPtr u = lookup(part);
            if (!u) {
                // A user made here has only its network type and id, so the flag below sends the
                // result through FillUsersInfo_Action before delivery.
                u = new User(Facebook::TYPE(), part->trim(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
                newUsers = true;
            }
            list->addElement(DObjectPtr(u));
        }
    }
    const IUserArrayPtr result = SubNetworkType::userVectorToArray(list);
    // When lookup found them all, no further request is needed. A single new user is enough to
    // send the whole array, known users included, to the fill action.
    if (!newUsers) return completeWithValue(result, state, nullptr, nullptr);
    // The fill action reports straight to this action's completion delegate, so its outcome
    // becomes the outcome here. A failed fill therefore fails the action even though the dialog
    // itself succeeded.
    const lang::DPtr<Facebook::FillUsersInfo_Action> fill(
        new Facebook::FillUsersInfo_Action(result, completionDelegate(), quietParams(), nullptr, owner));
    fill->start(nullptr);
}

Facebook::Invite_Action::Invite_Action(const DStringPtr& message, const IUserArrayPtr& users, const Observer& observer,
                                       const ActionParams& params, void* userData, const FacebookPtr& network)
    : FacebookDialogAction(observer, params, userData, network), message(message), users(users) {
    name = DStringPtr(u"Facebook::Invite_Action");
}

// Each Facebook user's id is followed by a comma unless it is the array's last element, so
// a list that ends with users of other networks ends with a comma.
void Facebook::Invite_Action::doExecute(const ISubNetworkPtr&, const Observer&) {
    // Two cases reach the back-end differently: `to` stays null when no users were given, but is
    // an empty string when the array holds users and none of them belongs to Facebook.
    DStringPtr to;
    if (users && users->length() > 0) {
        to = DStringPtr(u"");
        for (int i = 0; i < users->length(); ++i) {
            const IUserPtr u(users->elementAt(i));
            if (!SubNetworkType::ownsUser(TYPE(), u)) continue;
            to = to + u->getId() + (i < users->length() - 1 ? u"," : u"");
        }
    }
    owner->getBackend()->invite(message, to,
                                ::socialnetworks::ResultDelegate::bind<&Invite_Action::onDialogResult>(this));
}

Facebook::SendFBMessage_Action::SendFBMessage_Action(const MessagePtr& message, const Observer& observer,
                                                     const ActionParams& params, void* userData,
                                                     const FacebookPtr& network)
    : FacebookDialogAction(observer, params, userData, network), message(message) {
    name = DStringPtr(u"Facebook::SendFBMessage_Action");
}

// Builds the dialog's parameters in layers, and the order counts: the message's attributes go in
// first, then the recipients and body overwrite attributes stored under "to" and "data", and the
// marker is added last to whatever text is under "data" by then.
void Facebook::SendFBMessage_Action::doExecute(const ISubNetworkPtr&, const Observer&) {
    const DHashtablePtr params(new DHashtable(11, 75));
    if (const qmt::util::DEnumerationPtr keys = message->getAttributeKeys()) {
        while (keys->hasMoreElements()) {
            const DObjectPtr key(keys->nextElement());
            // Attributes without a value are left out; the others are sent in their text form.
            if (const DObjectPtr value = message->getAttribute(key)) params->put(key, DObjectPtr(value->toString()));
        }
    }
    const DStringPtr to = facebookIdsOf(message->to);
    // With no Facebook recipient nothing is written here, so a "to" set as an attribute stays in
    // the table.
    if (to && to->length() > 0) params->put(requestKey(u"to"), DObjectPtr(to));
    if (message->body) params->put(requestKey(u"data"), DObjectPtr(message->body));
    // The marker goes in even when there is neither body nor "data" attribute. hashtable_2_message
    // drops requests whose "data" does not start with it, so without this step a message sent here
    // would not be recognised when read back.
    params->put(requestKey(u"data"), DObjectPtr(addSdkMarker(requestText(params->get(requestKey(u"data"))))));
    owner->getBackend()->showRequestDialog(
        params, ::socialnetworks::ResultDelegate::bind<&SendFBMessage_Action::onDialogResult>(this));
}

// ---- app requests as messages

MessagePtr Facebook::hashtable_2_message(const DHashtablePtr& table) {
    Utils::logHashtable(table, DStringPtr(u"Facebook::hashtable_2_message-messageFields"));
    if (!table) return nullptr;
    // Each field of the request ends up as an attribute of the message, while "data" also sets the
    // body and "from_id" the sender. A request without the marker is still converted, but null is
    // returned for it at the end.
    const MessagePtr message(new Message(nullptr, nullptr));
    bool marked = false;
    for (int i = 0; i < table->size(); ++i) {
        const DObjectPtr key(table->keyAt(i));
        DObjectPtr value(table->valueAt(i));
        const DStringPtr keyText = requestText(key.raw());
        const DStringPtr text = requestText(value.raw());
        if (keyText && keyText->equals(u"data") && text) {
            // The test has to look at the raw text, because the next line takes the marker off.
            marked = text->startsWith(DStringPtr(kSdkMarker));
            message->body = removeSdkMarker(text);
            // Replacing `value` makes the attribute stored below hold the text without the marker,
            // the same as the body.
            value = message->body;
        } else if (keyText && keyText->equals(u"json_data") && text) {
            value = removeSdkMarker(text);
        } else if (keyText && keyText->equals(u"from_id") && text) {
            // A user already registered is reused with the details it has. Otherwise a user with
            // only an id is made; its missing name is what later makes onAppRequests ask for its
            // details.
            message->from = User::findKnownUser(TYPE(), text);
            if (!message->from)
                message->from = new User(TYPE(), text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        }
        message->setAttribute(key, value);
    }
    return marked ? message : nullptr;
}

Facebook::GetSystemMessages_Action::GetSystemMessages_Action(const Observer& observer, const ActionParams& params,
                                                             void* userData, const FacebookPtr& network)
    : AuthorizedAction(observer, params, userData, ISubNetworkPtr(network)), owner(network) {
    name = DStringPtr(u"Facebook::GetSystemMessages_Action");
    setSyncTag(DStringPtr(kSyncTag));
}

// Starts a chain in which each reply triggers the next step: service messages, app requests,
// details of unnamed senders, deletion of the requests one by one, then delivery. The lists and
// counters are reset here because the later steps only add to them.
void Facebook::GetSystemMessages_Action::doExecute(const ISubNetworkPtr&, const Observer&) {
    // This list holds the app requests as read; `resultMessages` holds what will be delivered, and
    // a request moves there only after its deletion.
    requestMessagesList = new DVector();
    resultMessages = new DVector();
    position = 0;
    anySourceSucceeded = false;
    requestMessages();
}

void Facebook::GetSystemMessages_Action::requestMessages() {
    owner->getServiceMessages(ValueObserver<MessageArrayPtr>::bind<&GetSystemMessages_Action::onServiceMessages>(this));
}

void Facebook::GetSystemMessages_Action::onServiceMessages(const MessageArrayPtr& messages, const ResultStatePtr& state,
                                                           void*, const ISubNetworkPtr&) {
    // A failure here does not end the action. It only leaves this source without messages, and the
    // app requests are read all the same.
    const bool ok = state && state->isSuccess();
    if (ok && messages)
        for (int i = 0; i < messages->length(); ++i)
            if (Message* m = messages->elementAt(i)) resultMessages->addElement(DObjectPtr(m));
    anySourceSucceeded = anySourceSucceeded || ok;
    requestAppRequests();
}

void Facebook::GetSystemMessages_Action::requestAppRequests() {
    owner->getBackend()->getAppRequests(
        ::socialnetworks::ResultDelegate::bind<&GetSystemMessages_Action::onAppRequests>(this));
}

// Collects the app requests that carry the marker and notes the senders that still lack a name. A
// failed status adds nothing, but the chain goes on, so service messages already gathered are
// still delivered.
void Facebook::GetSystemMessages_Action::onAppRequests(int32_t status, const DObjectPtr& value) {
    const ResultStatePtr state = statusToResultState(status);
    DVectorPtr senders(new DVector());
    const DHashtablePtr requests = reportedTable(value);
    if (state->isSuccess() && requests) {
        for (int i = 0; i < requests->size(); ++i) {
            // Each value of the outer table is expected to be a table of its own, describing one
            // request.
            const MessagePtr message = hashtable_2_message(reportedTable(DObjectPtr(requests->valueAt(i))));
            if (!message) continue;
            requestMessagesList->addElement(DObjectPtr(message));
            // The same sender can be listed twice when two requests come from one unknown user,
            // since each request then has its own user object. onSendersFilled copes with this by
            // matching on the id.
            if (message->from && !message->from->getName()) senders->addElement(DObjectPtr(message->from));
        }
    }
    anySourceSucceeded = anySourceSucceeded || state->isSuccess();
    // With no sender to look up, the fill step is skipped and deletion starts at the first
    // request.
    if (senders->size() == 0) {
        position = 0;
        return deleteNext();
    }
    const lang::DPtr<FillUsersInfo_Action> fill(new FillUsersInfo_Action(
        SubNetworkType::userVectorToArray(senders),
        ValueObserver<IUserArrayPtr>::bind<&GetSystemMessages_Action::onSendersFilled>(this), quietParams(), nullptr,
        owner));
    fill->start(nullptr);
}

void Facebook::GetSystemMessages_Action::onSendersFilled(const IUserArrayPtr& users, const ResultStatePtr& state, void*,
                                                         const ISubNetworkPtr&) {
    // A failed lookup is tolerated: the messages keep senders that have only an id, and the chain
    // continues.
    if (state && state->isSuccess() && users) {
        for (int i = 0; i < requestMessagesList->size(); ++i) {
            auto* message = static_cast<Message*>(requestMessagesList->elementAt(i));
            if (!message->from || message->from->getName()) continue;
            const DStringPtr id = message->from->getId();
            // The fill action puts new user objects into its array instead of changing the old
            // ones, so a message still points to the unnamed sender and has to be given the new
            // object, found by id.
            for (int j = 0; j < users->length(); ++j) {
                const IUserPtr u(users->elementAt(j));
                if (u && u->getId() && u->getId()->equals(id)) {
                    message->from = u;
                    break;
                }
            }
        }
    }
    position = 0;
    deleteNext();
}

// Deletes one request at a time and returns while waiting for the reply; `position` stays on the
// request in question until onRequestDeleted moves it. Once the list is used up, the result is
// delivered.
void Facebook::GetSystemMessages_Action::deleteNext() {
    for (; position < requestMessagesList->size(); ++position) {
        auto* message = static_cast<Message*>(requestMessagesList->elementAt(position));
        const DStringPtr id = requestText(message->getAttribute(requestKey(u"id")).raw());
        // A request without a text id cannot be deleted, so it is passed over and does not reach
        // the result either.
        if (!id) continue;
        owner->getBackend()->deleteRequest(
            id, lang::WeakDelegate1<int32_t>::bind<&GetSystemMessages_Action::onRequestDeleted>(this));
        return;
    }
    deliverMessages();
}

void Facebook::GetSystemMessages_Action::onRequestDeleted(int32_t status) {
    // A request is delivered only once its deletion has succeeded. If the second of three
    // deletions fails, the first and third requests are delivered and the second is left out,
    // without failing the action.
    if (statusToResultState(status)->isSuccess())
        resultMessages->addElement(DObjectPtr(requestMessagesList->elementAt(position)));
    ++position;
    deleteNext();
}

void Facebook::GetSystemMessages_Action::deliverMessages() {
    // One working source is enough for success, even with no messages, and then gives an array of
    // length zero. Only when both sources failed is the state kNotImplemented and the array null.
    const ResultStatePtr state = codeState(anySourceSucceeded ? ResultState::kSuccess : ResultState::kNotImplemented);
    MessageArrayPtr array;
    if (state->isSuccess()) {
        array = new lang::DArrayOf<Message>(resultMessages->size());
        for (int i = 0; i < resultMessages->size(); ++i)
            array->setElementAt(i, static_cast<Message*>(resultMessages->elementAt(i)));
    }
    completeWithValue(array, state, nullptr, nullptr);
}

}  // namespace com::brightkeel::sdk::socialnetwork
