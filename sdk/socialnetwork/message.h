// A short system message between player-service users: the sender of a received message,
// the recipients of one being sent, and the text.
#pragma once

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"
#include "sdk/socialnetwork/user.h"

namespace com::brightkeel::sdk::socialnetwork {

class Message final : public lang::DObject {
public:
    // The sender stays empty: the server knows who sends.
    Message(const IUserArrayPtr& to, const lang::DStringPtr& body) : to(to), body(body) {}
    QMT_CLASS_NAME(Message)
    // The recipients' player-service ids in order, joined by ","; null recipients are left
    // out; null without any.
    virtual lang::DStringPtr toIdsText() const;
    // "Message{from=<sender's id>, to=<ids>, body=<text>}", "<null>" for what is missing.
    lang::DStringPtr toString() const override;

    IUserPtr from;
    IUserArrayPtr to;
    lang::DStringPtr body;
};

}  // namespace com::brightkeel::sdk::socialnetwork
