// Rewards from the player service: the bonuses held for the player and a game event, the
// bonuses a promo code grants (or only a check of the code), and the player's own promo code.
//
// Every request carries a fresh "timestamp" nonce; the bonus payloads come back XOR-ed with
// the MD5 digits of a key text that the request itself carries in the clear, and the promo
// code goes up the same way. That is how the service speaks: it hides the texts from a
// casual look, it does not protect them.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/quillcrest/quillcrest_action.h"

namespace com::brightkeel::sdk::quillcrest {

namespace sn = socialnetwork;

// One deciphered bonus record "name=value;...": trimmed names to trimmed values; items
// without "=" are skipped, a later name replaces an earlier one.
void parseBonusRecord(const lang::DStringPtr& text, const qmt::util::DHashtablePtr& record);

// Delivers the records in reply order, or null when the reply breaks off.
class Quillcrest_GetBonuses_Action final : public QuillcrestAction<DHashtableArrayPtr> {
public:
    Quillcrest_GetBonuses_Action(int32_t eventId, const Observer& observer, const sn::ActionParams& params,
                                 void* userData, const sn::ISubNetworkPtr& subNetwork);
    ~Quillcrest_GetBonuses_Action() override;
    bool canLogin() override { return false; }
    bool sendsUserId() override { return true; }
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"bonuses"); }
    lang::DStringPtr actionParams() override;
    DHashtableArrayPtr parseReply(const sn::ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) override;

private:
    int32_t eventId;
    lang::DStringPtr replyKeyText;
};

// The two "promo" requests name the player by the login.
template <class T>
class QuillcrestPromoAction : public QuillcrestAction<T> {
public:
    using QuillcrestAction<T>::QuillcrestAction;
    bool canLogin() override { return false; }
    bool sendsLogin() override { return true; }
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"promo"); }
};

// Redeems a code ("activate") or only checks it ("pair_check"); the code travels enciphered,
// unsigned. A reply that breaks off delivers the empty record.
class Quillcrest_GetPromocodeBonuses_Action final : public QuillcrestPromoAction<qmt::util::DHashtablePtr> {
public:
    Quillcrest_GetPromocodeBonuses_Action(const lang::DStringPtr& code, bool checkOnly, const Observer& observer,
                                          const sn::ActionParams& params, void* userData,
                                          const sn::ISubNetworkPtr& subNetwork);
    ~Quillcrest_GetPromocodeBonuses_Action() override;
    lang::DStringPtr actionParams() override;
    qmt::util::DHashtablePtr parseReply(const sn::ResultStatePtr& state,
                                        const qmt::io::DDataInputStreamPtr& reply) override;

private:
    lang::DStringPtr code;
    bool checkOnly;
    lang::DStringPtr replyKeyText;
};

// The code the player can pass on ("pair_generate"), signed with the own-code factors.
class Quillcrest_GetOwnPromocode_Action final : public QuillcrestPromoAction<lang::DStringPtr> {
public:
    using QuillcrestPromoAction::QuillcrestPromoAction;
    lang::DStringPtr actionParams() override;
    lang::DStringPtr parseReply(const sn::ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) override;
};

}  // namespace com::brightkeel::sdk::quillcrest
