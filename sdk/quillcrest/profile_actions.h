// A player's profile on the player service and the bond between the account and the
// player's identities on other networks: read a user's profile fields, write the player's,
// link a network user to the account, and map network identities to player-service ids. The
// first three are subactions of "profile".
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/quillcrest/quillcrest_action.h"

namespace com::brightkeel::sdk::quillcrest {

namespace sn = socialnetwork;

// Delivers a user of the player service holding the profile's "key=value" lines as its
// properties, with the asked id as its player-service id. An id below 1 ends with 1.
class Quillcrest_GetProfileInfo_Action : public QuillcrestAction<IUserPtr> {
public:
    Quillcrest_GetProfileInfo_Action(int32_t quillcrestUserId, const Observer& observer,
                                     const sn::ActionParams& params, void* userData,
                                     const sn::ISubNetworkPtr& subNetwork);
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"profile"); }
    lang::DStringPtr actionParams() override;
    IUserPtr parseReply(const sn::ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) override;
    // "name", "avatar", "friends", "sex", "birth_date".
    virtual lang::DStringArrayPtr profileKeys();

private:
    int32_t quillcrestUserId;
};

// Writes the set ones of name, avatar, sex and birth date, each Base64-encoded.
class Quillcrest_UpdateProfileInfo_Action final : public QuillcrestAction<void> {
public:
    Quillcrest_UpdateProfileInfo_Action(const IUserPtr& user, const Observer& observer,
                                        const sn::ActionParams& params, void* userData,
                                        const sn::ISubNetworkPtr& subNetwork);
    ~Quillcrest_UpdateProfileInfo_Action() override;
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"profile"); }
    bool canLogin() override { return false; }
    lang::DStringPtr actionParams() override;
    void parseReply(const sn::ResultStatePtr&, const qmt::io::DDataInputStreamPtr&) override {}

private:
    IUserPtr user;
};

// The server's 2 (linked already) counts as success. A success records the link on the
// platform and brings the current user's player-service id in line with the reply's.
class Quillcrest_LinkSubNetUser_Action final : public QuillcrestAction<void> {
public:
    static constexpr int32_t kAlreadyLinked = 2;

    Quillcrest_LinkSubNetUser_Action(const IUserPtr& user, const lang::DStringPtr& session, const Observer& observer,
                                     const sn::ActionParams& params, void* userData,
                                     const sn::ISubNetworkPtr& subNetwork);
    ~Quillcrest_LinkSubNetUser_Action() override;
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"profile"); }
    bool canLogin() override { return false; }
    // A user without a kind id gets the network's.
    lang::DStringPtr actionParams() override;
    void parseReply(const sn::ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) override;

private:
    IUserPtr user;
    lang::DStringPtr quillcrestSession;
};

// Asks for the player-service ids of network identities; delivers a new vector of IdInfo.
class Quillcrest_GetQuillcrestIdBySubNetId_Action final : public QuillcrestAction<qmt::util::DVectorPtr> {
public:
    class IdInfo final : public lang::DObject {
    public:
        IdInfo(int32_t quillcrestId, const lang::DStringPtr& subNetUserId, const lang::DStringPtr& subNetTypeId)
            : quillcrestId(quillcrestId), subNetUserId(subNetUserId), subNetTypeId(subNetTypeId) {}
        QMT_CLASS_NAME(Quillcrest_GetQuillcrestIdBySubNetId_Action::IdInfo)

        // -1 in a request item that does not know it yet.
        int32_t quillcrestId;
        lang::DStringPtr subNetUserId;
        lang::DStringPtr subNetTypeId;
    };
    using IdInfoPtr = lang::DPtr<IdInfo>;

    // `ids` holds IdInfo items.
    Quillcrest_GetQuillcrestIdBySubNetId_Action(const qmt::util::DVectorPtr& ids, const Observer& observer,
                                                const sn::ActionParams& params, void* userData,
                                                const sn::ISubNetworkPtr& subNetwork);
    ~Quillcrest_GetQuillcrestIdBySubNetId_Action() override;
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"sn_get_mapping"); }
    bool canLogin() override { return false; }
    lang::DStringPtr actionParams() override;
    // Lines "type,id,qcid"; shorter ones are skipped, an id that is no number reads 0.
    qmt::util::DVectorPtr parseReply(const sn::ResultStatePtr& state,
                                     const qmt::io::DDataInputStreamPtr& reply) override;

private:
    qmt::util::DVectorPtr ids;
};

}  // namespace com::brightkeel::sdk::quillcrest
