// The player's numbered data slots on the player service, each holding named byte arrays:
// write some of them into one slot, or read named ones from a slot of the player or of
// another user. Values travel up as "name=" and Base64, down as raw bytes with a length.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/quillcrest/quillcrest_action.h"

namespace com::brightkeel::sdk::quillcrest {

namespace sn = socialnetwork;

// The signature covers the session, the game and the slot, not the values.
class Quillcrest_SubmitAdData_Action final : public QuillcrestAction<void> {
public:
    // `slotData`: names to byte arrays; may be null.
    Quillcrest_SubmitAdData_Action(const Observer& observer, const sn::ActionParams& params, void* userData,
                                   const sn::ISubNetworkPtr& subNetwork, const qmt::util::DHashtablePtr& slotData,
                                   int32_t slot);
    ~Quillcrest_SubmitAdData_Action() override;
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"submit_ad"); }
    // An entry whose value is no byte array is left out.
    lang::DStringPtr actionParams() override;
    void parseReply(const sn::ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) override;

private:
    qmt::util::DHashtablePtr slotData;
    int32_t slot;
};

// Delivers names to byte arrays. The reply has no count: it holds one entry per key asked.
class Quillcrest_GetAdData_Action final : public QuillcrestAction<qmt::util::DHashtablePtr> {
public:
    // `userId` 0 or less: the player's own slot. Null keys are not asked.
    Quillcrest_GetAdData_Action(const Observer& observer, const sn::ActionParams& params, void* userData,
                                const sn::ISubNetworkPtr& subNetwork, const lang::DStringArrayPtr& keys, int32_t slot,
                                int32_t userId);
    ~Quillcrest_GetAdData_Action() override;
    // False: no session is obtained first, and the request carries the held one itself.
    void setLoginFirst(bool on) { loginFirst = on; }
    bool canLogin() override { return loginFirst; }
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"get_ad"); }
    lang::DStringPtr actionParams() override;
    // Keeps the entries read before a reply that breaks off.
    qmt::util::DHashtablePtr parseReply(const sn::ResultStatePtr& state,
                                        const qmt::io::DDataInputStreamPtr& reply) override;

private:
    lang::DStringArrayPtr keys;
    int32_t slot;
    int32_t userId;
    // The keys the last request asked for.
    int32_t keyCount = 0;
    bool loginFirst = true;
};

}  // namespace com::brightkeel::sdk::quillcrest
