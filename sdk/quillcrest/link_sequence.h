// Links, one after the other, every network user the platform remembers as linked to the
// player-service account of a session: one link request at a time, the session tested
// before each, ending at the first failure. The link request carries an e-mail, so a user
// without one first gets a placeholder address made from its network identity.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/socialnetwork/actions/action.h"

namespace com::brightkeel::sdk::quillcrest {

namespace sn = socialnetwork;

// Ends the placeholder addresses: a reserved domain that never takes mail. The login treats
// an address ending with it as none.
inline constexpr const char16_t* placeholderEmailSuffix = u"@no-mail.quillcrest.invalid";

class QuillcrestLinkSequenceAction : public sn::BaseAction<void> {
public:
    // `session`: the player-service session the users are linked to.
    QuillcrestLinkSequenceAction(const lang::DStringPtr& session, const Observer& observer,
                                 const sn::ActionParams& params, void* userData, const sn::ISubNetworkPtr& subNetwork);
    ~QuillcrestLinkSequenceAction() override;

    // The platform's linked users that have an id and a kind id, from the first.
    void doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer& completion) override;
    // 0 past the last user, -2 without a session, else the next link request.
    virtual void linkNext();
    virtual void onLinkResult(const sn::ResultStatePtr& state, void* userData, const sn::ISubNetworkPtr& network);
    virtual void complete(const sn::ResultStatePtr& state);

    // A user without an e-mail gets the ASCII letters and digits of its kind id and id, then
    // placeholderEmailSuffix.
    static void ensureEmail(const sn::IUserPtr& user);

private:
    qmt::util::DVectorPtr pendingUsers;
    int32_t nextIndex = 0;
};
using QuillcrestLinkSequenceActionPtr = lang::DPtr<QuillcrestLinkSequenceAction>;

}  // namespace com::brightkeel::sdk::quillcrest
