// The player's account on the player service: log in (e-mail and password, or login name with
// a server session and a short password code), register, fetch a server session, log in with
// another network's identity, and ask for the account's id and the server clock.
//
// Sign texts end with the service tag (SignTags::service). The password never travels: it
// only enters the signed text, or the check code of the second login.
#pragma once

#include <cstdint>

#include "sdk/quillcrest/quillcrest_action.h"

namespace com::brightkeel::sdk::quillcrest {

namespace sn = socialnetwork;

// The three logins share their reply: the reply's properties must hold a positive "user_id",
// which the delivered user carries as its player-service id. Without a user of its own the
// action delivers a new empty user of the player service.
class QuillcrestLoginAction : public QuillcrestAction<IUserPtr> {
public:
    QuillcrestLoginAction(const IUserPtr& user, const Observer& observer, const sn::ActionParams& params,
                          void* userData, const sn::ISubNetworkPtr& subNetwork);
    ~QuillcrestLoginAction() override;
    bool canLogin() override { return false; }
    IUserPtr parseReply(const sn::ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) override;

protected:
    // The password of a User; a plain IUser has none here.
    lang::DStringPtr password();

    IUserPtr user;
};

class Quillcrest_AuthUser_Action final : public QuillcrestLoginAction {
public:
    using QuillcrestLoginAction::QuillcrestLoginAction;
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"auth"); }
    lang::DStringPtr actionParams() override;
};

class Quillcrest_AuthUserV2_Action final : public QuillcrestLoginAction {
public:
    // `session` is the text Quillcrest_GetSessionV2_Action delivered.
    Quillcrest_AuthUserV2_Action(const IUserPtr& user, const lang::DStringPtr& session, const Observer& observer,
                                 const sn::ActionParams& params, void* userData,
                                 const sn::ISubNetworkPtr& subNetwork);
    ~Quillcrest_AuthUserV2_Action() override;
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"auth"); }
    int32_t apiVersion() override { return 2; }
    lang::DStringPtr actionParams() override;

private:
    lang::DStringPtr serverSession;
};

class Quillcrest_RegisterUser_Action final : public QuillcrestLoginAction {
public:
    using QuillcrestLoginAction::QuillcrestLoginAction;
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"register"); }
    lang::DStringPtr actionParams() override;
};

// The reply is the bare session text: no result code, at most 1023 bytes, delivered as read.
class Quillcrest_GetSessionV2_Action final : public QuillcrestAction<lang::DStringPtr> {
public:
    static constexpr int32_t kMaxSessionBytes = 1023;

    using QuillcrestAction::QuillcrestAction;
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"get_session"); }
    int32_t apiVersion() override { return 2; }
    int32_t endpointKind() override { return kSessionEndpoint; }
    bool canLogin() override { return false; }
    lang::DStringPtr actionParams() override { return nullptr; }
    // 0 for any reply, -1 without one.
    void readReplyHeader(const qmt::io::DDataInputStreamPtr& reply) override;
    lang::DStringPtr parseReply(const sn::ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) override;
};

// Delivers the session of the reply's properties ("sess"); their "user_id" may be 0.
class Quillcrest_AuthExtNetUser_Action final : public QuillcrestAction<lang::DStringPtr> {
public:
    Quillcrest_AuthExtNetUser_Action(const IUserPtr& user, const Observer& observer, const sn::ActionParams& params,
                                     void* userData, const sn::ISubNetworkPtr& subNetwork);
    ~Quillcrest_AuthExtNetUser_Action() override;
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"auth_sn"); }
    bool canLogin() override { return false; }
    // A user without a kind id gets the network's first.
    lang::DStringPtr actionParams() override;
    lang::DStringPtr parseReply(const sn::ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) override;

private:
    IUserPtr user;
};

// What the server answers arrives through the reply's properties ("user_id").
class Quillcrest_GetUserId_Action final : public QuillcrestAction<void> {
public:
    using QuillcrestAction::QuillcrestAction;
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"get_user_id"); }
    bool sendsLogin() override { return true; }
    lang::DStringPtr actionParams() override { return lang::DStringPtr(u""); }
    void parseReply(const sn::ResultStatePtr&, const qmt::io::DDataInputStreamPtr&) override {}
};

// A 64-bit big-endian time; -1 whenever the action fails.
class Quillcrest_GetServerTime_Action final : public QuillcrestAction<int64_t> {
public:
    Quillcrest_GetServerTime_Action(const Observer& observer, const sn::ActionParams& params, void* userData,
                                    const sn::ISubNetworkPtr& subNetwork);
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"server_time"); }
    bool canLogin() override { return false; }
    lang::DStringPtr actionParams() override { return lang::DStringPtr(u""); }
    int64_t parseReply(const sn::ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) override;
};

// Reads the reply's properties into the network's session table, then answers their
// "user_id" (-1 when absent or no number). Shared by the replies that carry the account.
int32_t readReplyUserId(sn::AbstractSubNetwork* network, const qmt::io::DDataInputStreamPtr& reply);
// The id of the network's kind, or null.
lang::DStringPtr networkKindId(const sn::ISubNetworkPtr& network);

}  // namespace com::brightkeel::sdk::quillcrest
