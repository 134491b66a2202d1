/*
 * Builds the signed parameters of the two message requests and turns a fetched list into Message
 * objects. For a fetch, actionParams must run before parseReply on the same action, because it
 * leaves in replyKeyText the text that the reply is deciphered with. parseReply then deciphers,
 * parses the XML and passes each "msg" element through messageOf, which gets its sender from a
 * table that lives for that one reply.
 */
#include "sdk/quillcrest/message_actions.h"

#include <vector>

#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/guilib/xml_node.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/quillcrest/reply_reader.h"
#include "sdk/quillcrest/sign_tags.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;
using qmt::guilib::DXMLNode;
using qmt::guilib::DXMLNodePtr;
using sn::ResultState;
using sn::ResultStatePtr;

namespace {

// The game id as it goes into the signatures; neither actionParams adds it to the parameters it
// writes.
DStringPtr gameText() { return lang::DInteger::toString(BKLib::getGameId()); }

// The element test matters because a text node returns its text from getName: without it, a text
// reading "from" would pass for a "from" element.
bool named(DXMLNode& node, const char16_t* name) {
    return node.isElement() && node.getName()->equals(DStringPtr(name).raw());
}

// Text nodes are included along with elements, so callers filter with named.
std::vector<DXMLNodePtr> childrenOf(DXMLNode& node) {
    std::vector<DXMLNodePtr> out;
    for (const qmt::util::DEnumerationPtr e = node.getChildren(); e->hasMoreElements();)
        out.emplace_back(static_cast<DXMLNode*>(e->nextElement()));
    return out;
}

// The one sender object per id of a reply.
sn::IUserPtr senderOf(DXMLNode& from, const qmt::util::DHashtablePtr& senders) {
    const int32_t id = Utils::parseInt(from.getAttribute(DStringPtr(u"id")), -1);
    // Keyed by the parsed number rather than by the attribute's own text, so entries that parse
    // alike share one user.
    const DStringPtr key = lang::DInteger::toString(id);
    // The cast holds because the table receives nothing but the users put in below.
    if (lang::DObject* known = senders->get(lang::DObjectPtr(key))) return sn::IUserPtr(static_cast<sn::IUser*>(known));
    const sn::IUserPtr user(
        new sn::User(Quillcrest::TYPE(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // The same id is stored twice, as text and as a number; the reply gives no other detail of the
    // sender here.
    user->setId(key);
    user->setQcUserId(id);
    senders->put(lang::DObjectPtr(key), lang::DObjectPtr(user));
    return user;
}

sn::MessagePtr messageOf(DXMLNode& msg, const qmt::util::DHashtablePtr& senders) {
    const sn::MessagePtr message(new sn::Message(nullptr, nullptr));
    // Child order is free. If "from" or "body" is repeated, the last one wins.
    for (const DXMLNodePtr& child : childrenOf(msg)) {
        if (named(*child, u"from")) message->from = senderOf(*child, senders);
        if (!named(*child, u"body")) continue;
        // An empty element has no text: an empty body.
        const std::vector<DXMLNodePtr> texts = childrenOf(*child);
        // The text is the name of the first child node; further child nodes are not read.
        message->body = texts.empty() ? DStringPtr(u"") : texts.front()->getName();
    }
    return message;
}

}  // namespace

Quillcrest_SendSystemMessage_Action::Quillcrest_SendSystemMessage_Action(const sn::MessagePtr& m,
                                                                         const Observer& observer,
                                                                         const sn::ActionParams& params, void* userData,
                                                                         const sn::ISubNetworkPtr& subNetwork)
    : QuillcrestAction(observer, params, userData, subNetwork), message(m) {}

Quillcrest_SendSystemMessage_Action::~Quillcrest_SendSystemMessage_Action() = default;

DStringPtr Quillcrest_SendSystemMessage_Action::actionParams() {
    const DStringPtr text(u"subaction=send");
    if (!message) return text;
    // Taken once and used in both the "timestamp" parameter and the signature, which have to
    // agree.
    const DStringPtr ts = paramValue(requestNonce());
    const DStringPtr recipients = paramValue(message->toIdsText());
    const DStringPtr body = paramValue(message->body);
    // The signature covers the recipients and body as they are before URL encoding: a body "a b"
    // is signed with its space but sent encoded. The order of the signed parts is fixed, so a new
    // part cannot simply be added on this side.
    return text + u"&timestamp=" + ts + u"&to=" + Utils::urlEncode(recipients) + u"&body=" + Utils::urlEncode(body) +
           u"&" +
           sign(ts + paramValue(getSession()) + paramValue(gameText()) + recipients + body + SignTags::message());
}

DStringPtr Quillcrest_GetSystemMessages_Action::actionParams() {
    const DStringPtr ts = paramValue(requestNonce());
    const DStringPtr session = paramValue(getSession());
    // The key text leaves out the game id that the signature includes. With timestamp "5" and
    // session "ab", the key text is "5ab" plus the tag, while the signed text is "5ab", the game
    // id, then the tag.
    replyKeyText = ts + session + SignTags::message();
    return DStringPtr(u"subaction=get&timestamp=") + ts + u"&" +
           sign(ts + session + paramValue(gameText()) + SignTags::message());
}

MessageArrayPtr Quillcrest_GetSystemMessages_Action::parseReply(const ResultStatePtr& state,
                                                                const qmt::io::DDataInputStreamPtr& reply) {
    if (!state->isSuccess()) return nullptr;
    // Assigned after the whole list has been read, so a reply that breaks off midway gives null
    // and not a partial list.
    MessageArrayPtr messages;
    readGuarded(state, [&] {
        const lang::DbyteArrayPtr xml = ReplyReader::readEnciphered(reply, replyKeyText)->getBytesUTF8(false);
        qmt::guilib::DXMLParseError error;
        // The check below compares the parser's error text word for word, so rewording "no
        // element" in DXMLNode would turn an empty document into a read error.
        const DXMLNodePtr root = DXMLNode::parse(reinterpret_cast<const char*>(xml->data()), xml->length(), &error);
        // A well-formed document without an element is no list; a malformed one is unreadable.
        if (!root && error.text != "no element") lang::throwException(lang::DIOException);
        if (!root || !named(*root, u"messages")) return;
        const qmt::util::DHashtablePtr senders(new qmt::util::DHashtable(11, 75));
        std::vector<sn::MessagePtr> read;
        for (const DXMLNodePtr& child : childrenOf(*root))
            if (named(*child, u"msg")) read.push_back(messageOf(*child, senders));
        // Sized after filtering: three children of which two are "msg" give a length of 2. A
        // "messages" element without any gives an empty array, which differs from the null of no
        // list.
        messages = new lang::DArrayOf<sn::Message>(int32_t(read.size()));
        for (size_t i = 0; i < read.size(); ++i) messages->setElementAt(int32_t(i), read[i].raw());
    });
    return messages;
}

}  // namespace com::brightkeel::sdk::quillcrest
