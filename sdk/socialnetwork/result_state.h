// The outcome of every social-network operation: a code and a message for the user or the
// log. A state made without a message takes the code's user text from the settings, else
// the error label and the code.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace com::brightkeel::sdk::socialnetwork {

namespace lang = qmt::lang;

class ResultState : public lang::DObject {
public:
    static constexpr int32_t kSuccess = 0;
    static constexpr int32_t kNotImplemented = 1;
    static constexpr int32_t kNoReply = -1;
    static constexpr int32_t kFailed = -2;
    static constexpr int32_t kUnreadableReply = 9;
    static constexpr int32_t kSessionRejected = 12;
    static constexpr int32_t kSessionExpired = 15;
    static constexpr int32_t kCancelled = 1001;
    static constexpr int32_t kNotPermitted = 1002;
    static constexpr int32_t kMissingInput = 1003;

    ResultState(int32_t code, const lang::DStringPtr& message) { set(code, message); }
    QMT_CLASS_NAME(ResultState)

    // A null message stands for the error text, or failing that the debug text.
    virtual void set(int32_t code, const lang::DStringPtr& message);
    virtual bool isSuccess() const { return code == kSuccess; }
    virtual bool isCancelled() const { return code == kCancelled; }
    virtual bool isNotPermitted() const { return code == kNotPermitted; }
    virtual int32_t getCode() const { return code; }
    virtual lang::DStringPtr getMessage() const { return message; }
    // The user text of the code; null for success and for a code the settings have no text of.
    virtual lang::DStringPtr getErrorText() const;
    // The error label, a blank and the code; null for success.
    virtual lang::DStringPtr getDebugText() const;
    // "ResultState{ OK! }" or "ResultState{ ErrorCode=<code>, ErrorMessage=<message> }".
    lang::DStringPtr toString() const override;

private:
    int32_t code = 0;
    lang::DStringPtr message;
};
using ResultStatePtr = lang::DPtr<ResultState>;

}  // namespace com::brightkeel::sdk::socialnetwork
