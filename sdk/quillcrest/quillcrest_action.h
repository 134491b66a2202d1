// What every player-service action shares: the endpoint from the settings, the form body
// ("action=", the common parameters, the action's own), the signature, the request through the
// platform's queue, the result code at the head of the reply, and the reply's way back to the
// completion. A concrete action gives its name, its parameters (with "sign=") and its parser.
//
// One request: doExecute -> endpointKind, endpointUrl, actionName, commonParams, actionParams
// -> a queued QuillcrestRequest -> readReplyHeader -> handleReply -> parseReply -> the reply's
// session properties (on success) -> completion -> finish.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/socialnetwork/actions/action.h"

namespace com::brightkeel::sdk::quillcrest {

namespace lang = qmt::lang;
class QuillcrestPlatform;

// The lower-case hexadecimal MD5 of the text's low bytes, one per UTF-16 unit; null counts
// as the empty text.
lang::DStringPtr md5Hex(const lang::DStringPtr& text);
// A request's "timestamp": a draw of the SDK's generator in 111111..999999 XOR the low 32
// bits of the millisecond timer, in signed decimal; new on every call.
lang::DStringPtr requestNonce();

template <class T>
class QuillcrestActionBase : public socialnetwork::AuthorizedAction<T> {
public:
    using Observer = socialnetwork::ObserverOf<T>;
    static constexpr int32_t kUsersEndpoint = 0;
    static constexpr int32_t kContentEndpoint = 1;
    static constexpr int32_t kSessionEndpoint = 2;
    static constexpr int32_t kApiVersion = 3;

    QuillcrestActionBase(const Observer& observer, const socialnetwork::ActionParams& params, void* userData,
                         const socialnetwork::ISubNetworkPtr& subNetwork);

    // "QuillcrestAction::" and the action's name.
    lang::DStringPtr getName() override;

    // The common parameters carry "&login=" / "&user_id=" of the platform's active user.
    virtual bool sendsLogin() { return false; }
    virtual bool sendsUserId() { return false; }
    virtual int32_t apiVersion() { return kApiVersion; }
    virtual int32_t endpointKind() { return kUsersEndpoint; }
    // The setting "BK-url_users", "BK-url_ugc" or "BK-url_sess"; null when absent or for any
    // other kind.
    virtual lang::DStringPtr endpointUrl(int32_t kind);
    virtual lang::DStringPtr commonParams();
    // The result code (-1 without a reply, 9 when unreadable), then handleReply.
    virtual void readReplyHeader(const qmt::io::DDataInputStreamPtr& reply);
    // "sign=" and the lower-case MD5 of the text's low bytes, one per UTF-16 unit.
    virtual lang::DStringPtr sign(const lang::DStringPtr& text);
    // The empty text for null.
    virtual lang::DStringPtr paramValue(const lang::DStringPtr& value);
    virtual lang::DStringPtr actionParams() = 0;
    virtual lang::DStringPtr actionName() = 0;
    virtual void handleReply(const socialnetwork::ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) = 0;

    // Sends the request; 1002 without an endpoint, nothing sent.
    void doExecute(const socialnetwork::ISubNetworkPtr& subNetwork, const Observer& completion) override;

protected:
    // The platform of the action's network; null without one.
    QuillcrestPlatform* platform() const;
    // The action's network as the base of single networks; null for any other.
    socialnetwork::AbstractSubNetwork* network() const {
        return dynamic_cast<socialnetwork::AbstractSubNetwork*>(this->getSubNetwork().raw());
    }
    // Runs a read of the reply: a framework exception out of it makes the state an unreadable
    // reply (9) and answers false, so that a parser keeps what it read before.
    template <class F>
    static bool readGuarded(const socialnetwork::ResultStatePtr& state, F&& read) {
        try {
            read();
            return true;
        } catch (const lang::DExceptionBase& e) {
            if (!e.isFramework()) throw;
            state->set(socialnetwork::ResultState::kUnreadableReply, nullptr);
            return false;
        }
    }
};

template <class T>
class QuillcrestAction : public QuillcrestActionBase<T> {
public:
    using QuillcrestActionBase<T>::QuillcrestActionBase;

    // Called for every state, with a null reply after -1 and 9; may change the state.
    virtual T parseReply(const socialnetwork::ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) = 0;
    // The value, the session properties on success, then the completion with the state.
    void handleReply(const socialnetwork::ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) override;
};

// The value types of the authorized actions, as their list names them.
using socialnetwork::AchievementArrayPtr;
using socialnetwork::DHashtableArrayPtr;
using socialnetwork::IUserArrayPtr;
using socialnetwork::IUserPtr;
using socialnetwork::MessageArrayPtr;
using socialnetwork::RankBundlePtr;
using socialnetwork::ScoreTableRecordArrayPtr;
extern template class QuillcrestActionBase<void>;
extern template class QuillcrestAction<void>;
#define K7Q_SN_ACTION_VALUE_TYPE(T)
#define K7Q_SN_AUTHORIZED_VALUE_TYPE(T)           \
    extern template class QuillcrestActionBase<T>; \
    extern template class QuillcrestAction<T>;
#include "sdk/socialnetwork/actions/action_types.def"
#undef K7Q_SN_ACTION_VALUE_TYPE
#undef K7Q_SN_AUTHORIZED_VALUE_TYPE

}  // namespace com::brightkeel::sdk::quillcrest
