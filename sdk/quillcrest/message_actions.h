// System messages between player-service users: send one to a list of users, or fetch those
// waiting for the player. The fetched list comes back as an XML document "messages" XOR-ed
// with the MD5 digits of the timestamp, the session and the message tag.
#pragma once

#include "sdk/quillcrest/quillcrest_action.h"
#include "sdk/socialnetwork/message.h"

namespace com::brightkeel::sdk::quillcrest {

namespace sn = socialnetwork;

class Quillcrest_SendSystemMessage_Action final : public QuillcrestAction<void> {
public:
    Quillcrest_SendSystemMessage_Action(const sn::MessagePtr& message, const Observer& observer,
                                        const sn::ActionParams& params, void* userData,
                                        const sn::ISubNetworkPtr& subNetwork);
    ~Quillcrest_SendSystemMessage_Action() override;
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"message"); }
    // Without a message only "subaction=send".
    lang::DStringPtr actionParams() override;
    void parseReply(const sn::ResultStatePtr&, const qmt::io::DDataInputStreamPtr&) override {}

private:
    sn::MessagePtr message;
};

// Senders are shared within one reply; a "from" without a numeric id is the user -1. A list
// whose root is not "messages" is no list: null, and the state stays as the server said.
class Quillcrest_GetSystemMessages_Action final : public QuillcrestAction<MessageArrayPtr> {
public:
    using QuillcrestAction::QuillcrestAction;
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"message"); }
    lang::DStringPtr actionParams() override;
    MessageArrayPtr parseReply(const sn::ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) override;

private:
    lang::DStringPtr replyKeyText;
};

}  // namespace com::brightkeel::sdk::quillcrest
