/*
 * Turns an action's hooks into one form-encoded request and the binary reply back into a typed
 * result. The body joins the action name, the common parameters taken from the settings, the
 * session and the platform's active user, and the action's own text. It goes out through the
 * platform's queue, and the answer returns through a delegate bound to the same action. Failures
 * on the way become result states, so the completion hears of them like any other outcome. The
 * reply is read strictly in order: result code, parser's data, session properties.
 */
#include "sdk/quillcrest/quillcrest_action.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/checksum.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "sdk/quillcrest/quillcrest_request.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;
using socialnetwork::ResultState;
using socialnetwork::ResultStatePtr;

namespace {

ResultStatePtr newState(int32_t code) { return ResultStatePtr(new ResultState(code, nullptr)); }

DStringPtr decimal(int32_t n) { return lang::DInteger::toString(n); }

bool hasText(const DStringPtr& s) { return s && s->length() > 0; }

// The framework's checksum refuses an empty array; the empty text still has its digest.
DStringPtr digestHex(const lang::DbyteArrayPtr& bytes) {
    if (bytes->length() > 0) return qmt::util::DCheckSummer::getCheckSum(bytes, 0);
    qmt::util::Md5Context context;
    uint8_t digest[16];
    qmt::util::md5Init(context);
    qmt::util::md5Final(context, digest);
    static constexpr char kHex[] = "0123456789abcdef";
    char16_t text[32];
    for (int i = 0; i < 16; ++i) {
        // The high half of each byte comes first, so 0xd4 is written as "d4"; the other order
        // would give a digest that no standard MD5 matches.
        text[2 * i] = static_cast<char16_t>(kHex[digest[i] >> 4]);
        text[2 * i + 1] = static_cast<char16_t>(kHex[digest[i] & 15]);
    }
    // The length is passed because the buffer has no terminating zero.
    return DStringPtr(new lang::DString(text, 32));
}

}  // namespace

DStringPtr md5Hex(const DStringPtr& text) { return digestHex((text ? text : DStringPtr(u""))->getBytes(false)); }

DStringPtr requestNonce() {
    const int32_t r = Utils::randomInt(111111, 999999);
    const auto timer = static_cast<uint32_t>(static_cast<uint64_t>(lang::DSystem::currentTimeMillis(false)));
    // The XOR is done unsigned and then read as signed, so the text can carry a minus sign: a draw
    // of 111111 with timer bits 0x80000000 gives 0x8001B207, written as -2147372537.
    return decimal(static_cast<int32_t>(static_cast<uint32_t>(r) ^ timer));
}

template <class T>
QuillcrestActionBase<T>::QuillcrestActionBase(const Observer& observer, const socialnetwork::ActionParams& params,
                                              void* userData, const socialnetwork::ISubNetworkPtr& subNetwork)
    : socialnetwork::AuthorizedAction<T>(observer, params, userData, subNetwork) {
    this->name = DStringPtr(u"QuillcrestAction");
}

template <class T>
DStringPtr QuillcrestActionBase<T>::getName() {
    const DStringPtr own = actionName();
    // A null action name still gives a usable text, the prefix with nothing after it.
    return this->name + u"::" + (own ? own : DStringPtr(u""));
}

template <class T>
DStringPtr QuillcrestActionBase<T>::endpointUrl(int32_t kind) {
    // The kind is the index here, so the order must follow the endpoint constants: users 0,
    // content 1, session 2. Kind 2 reads "BK-url_sess".
    static constexpr const char16_t* kSuffixes[] = {u"url_users", u"url_ugc", u"url_sess"};
    if (kind < 0 || kind > 2) return nullptr;
    return BKLib::getProperty(DStringPtr(u"BK-") + kSuffixes[kind]);
}

template <class T>
DStringPtr QuillcrestActionBase<T>::paramValue(const DStringPtr& value) {
    return value ? value : DStringPtr(u"");
}

template <class T>
DStringPtr QuillcrestActionBase<T>::commonParams() {
    // The text starts without "&"; doExecute puts one in when it joins the parts. Every later
    // parameter brings its own.
    DStringPtr text = DStringPtr(u"v=") + decimal(apiVersion());
    text = text + u"&b_port=" + paramValue(decimal(BKLib::getPortId()));
    text = text + u"&b_prod=" + paramValue(decimal(BKLib::getProdId()));
    text = text + u"&b_ver=" + paramValue(BKLib::getAppVersion());
    text = text + u"&prov=" + paramValue(decimal(BKLib::getProvId()));
    text = text + u"&game_id=" + paramValue(decimal(BKLib::getGameId()));
    text = text + u"&device_id=" + paramValue(Utils::getDeviceId());
    text = text + u"&language=" + Utils::urlEncode(paramValue(BKLib::getLanguageCode()));
    if (this->canLogin()) {
        const DStringPtr session = this->getSession();
        // The parameter is sent even when no session is held yet, with an empty value.
        text = text + u"&session=" + (session ? session : DStringPtr(u""));
    }
    const QuillcrestPlatform* p = platform();
    const socialnetwork::IUserPtr active = p ? p->getActiveUser() : socialnetwork::IUserPtr();
    // An active user without a login adds no "&login=" at all, rather than an empty one; the user
    // id below follows the same rule.
    if (sendsLogin() && active && hasText(active->getLogin()))
        text = text + u"&login=" + Utils::urlEncode(paramValue(active->getLogin()));
    if (sendsUserId() && active && hasText(active->getId()))
        text = text + u"&user_id=" + Utils::urlEncode(paramValue(active->getId()));
    return text;
}

template <class T>
DStringPtr QuillcrestActionBase<T>::sign(const DStringPtr& text) {
    // Null and empty differ here: null gives a bare "sign=", while the empty text is signed with
    // its digest.
    if (!text) return DStringPtr(u"sign=");
    return DStringPtr(u"sign=") + md5Hex(text);
}

template <class T>
QuillcrestPlatform* QuillcrestActionBase<T>::platform() const {
    socialnetwork::AbstractSubNetwork* own = network();
    if (!own) return nullptr;
    try {
        const IQuillcrestPlatformPtr bound = own->getPlatform();
        // Gives null for a platform of another class as well. The result is a plain pointer and
        // the local reference ends here, so it is valid only while something else, such as the
        // network, holds the platform.
        return dynamic_cast<QuillcrestPlatform*>(bound.raw());
    } catch (const lang::DExceptionBase& e) {
        // A network never bound to a platform has none.
        if (!e.isFramework()) throw;
        return nullptr;
    }
}

template <class T>
void QuillcrestActionBase<T>::doExecute(const socialnetwork::ISubNetworkPtr&, const Observer&) {
    // The endpoint is checked before the parameter hooks run, so an action without one ends
    // without building any text.
    const DStringPtr url = endpointUrl(endpointKind());
    if (!url) return this->finish(newState(ResultState::kNotPermitted));
    const DStringPtr name = actionName();
    const DStringPtr common = commonParams();
    const DStringPtr own = actionParams();
    DStringPtr body(u"");
    if (name) body = body + u"action=" + name;
    // Parts are joined with exactly one "&" whether or not they bring their own: "action=a" with
    // "v=3" and "&sign=b" becomes "action=a&v=3&sign=b".
    for (const DStringPtr& part : {common, own}) {
        if (!part) continue;
        if (!part->startsWith(DStringPtr(u"&"))) body = body + u"&";
        body = body + part;
    }
    QuillcrestPlatform* p = platform();
    // Without a platform there is no queue to send through.
    if (!p) return this->finish(newState(ResultState::kMissingInput));
    const QuillcrestRequestPtr request(new QuillcrestRequest(
        url, body, QuillcrestRequest::ReplyDelegate::bind<&QuillcrestActionBase<T>::readReplyHeader>(this)));
    p->getRequestQueue()->add(qmt::util::AsyncRequestPtr(request.raw()));
}

template <class T>
void QuillcrestActionBase<T>::readReplyHeader(const qmt::io::DDataInputStreamPtr& reply) {
    ResultStatePtr state;
    qmt::io::DDataInputStreamPtr stream = reply;
    if (!stream) {
        state = newState(ResultState::kNoReply);
    } else {
        try {
            // Reading the code moves the stream on, so the parser starts at the first value after
            // it.
            state = newState(stream->readInt());
        } catch (const lang::DExceptionBase& e) {
            if (!e.isFramework()) throw;
            state = newState(ResultState::kUnreadableReply);
            // After a failed read the position in the stream means nothing, so the parser gets
            // null instead of the rest.
            stream = nullptr;
        }
    }
    handleReply(state, stream);
}

template <class T>
void QuillcrestAction<T>::handleReply(const ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) {
    // The completion may drop the last outside reference to this action; this one keeps the object
    // alive until the method returns.
    const lang::DObjectPtr hold(this);
    // A parser that gives up with a framework exception leaves an unreadable reply; the
    // action still ends.
    const auto parse = [&] {
        try {
            return this->parseReply(state, reply);
        } catch (const lang::DExceptionBase& e) {
            if (!e.isFramework()) throw;
            // The state is changed in place, so readTail below sees the failure and leaves the
            // stream alone.
            state->set(ResultState::kUnreadableReply, nullptr);
            if constexpr (!std::is_void_v<T>) return T();
        }
    };
    // The session properties follow the parser's data in the same stream, so a parser must consume
    // exactly its own part on success, or this reads from the wrong place.
    const auto readTail = [&] {
        if (!state->isSuccess() || !reply) return;
        if (socialnetwork::AbstractSubNetwork* own = this->network()) own->readSessionProperties(reply);
    };
    if constexpr (std::is_void_v<T>) {
        parse();
        readTail();
        this->completionDelegate().invoke(state, nullptr, nullptr);
    } else {
        const T value = parse();
        // Runs before the completion, so that code called from there already finds the new session
        // properties.
        readTail();
        this->completionDelegate().invoke(value, state, nullptr, nullptr);
    }
}

// The template bodies exist only in this source, and the header declares these instances extern. A
// value type missing from the list would therefore fail at link time.
template class QuillcrestActionBase<void>;
template class QuillcrestAction<void>;
// Left empty on purpose: the list also names types for plain actions, and only the authorized ones
// are instantiated here.
#define K7Q_SN_ACTION_VALUE_TYPE(T)
#define K7Q_SN_AUTHORIZED_VALUE_TYPE(T)    \
    template class QuillcrestActionBase<T>; \
    template class QuillcrestAction<T>;
#include "sdk/socialnetwork/actions/action_types.def"
#undef K7Q_SN_ACTION_VALUE_TYPE
#undef K7Q_SN_AUTHORIZED_VALUE_TYPE

}  // namespace com::brightkeel::sdk::quillcrest
