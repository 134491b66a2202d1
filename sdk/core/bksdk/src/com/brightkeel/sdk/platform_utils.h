// The SDK's door to platform services outside the framework: clipboard, mail, the network
// kinds the platform offers and the porter's offer wall. A missing extension makes each
// operation do nothing or answer false.
#pragma once

#include <vector>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"
#include "framework/ostrel/src/common/util/vector.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class PlatformUtils;
using PlatformUtilsPtr = lang::DPtr<PlatformUtils>;

class PlatformUtils : public lang::DObject {
public:
    using TextDelegate = lang::WeakDelegate1<lang::DStringPtr>;

    // Made on first use; released at SDK stop.
    static PlatformUtilsPtr getInstance();
    static void releaseInstance();

    virtual bool isClipboardAvailable() = 0;
    virtual void copyToClipboard(const lang::DStringPtr& text) = 0;
    virtual bool isMailAvailable() = 0;
    virtual void sendMail(const lang::DStringPtr& to, const lang::DStringPtr& subject,
                          const lang::DStringPtr& body) = 0;
    virtual qmt::util::DVectorPtr getSubNetworkTypes() = 0;
    virtual bool isOfferwallAvailable() = 0;
    virtual bool showOfferwall(const lang::DStringPtr& text, const lang::WeakDelegate& closed,
                               const TextDelegate& result) = 0;

private:
    static inline PlatformUtilsPtr instance_;
};

class PlatformUtilsImpl final : public PlatformUtils {
public:
    QMT_CLASS_NAME(PlatformUtilsImpl)

    bool isClipboardAvailable() override;
    void copyToClipboard(const lang::DStringPtr& text) override;
    bool isMailAvailable() override;
    void sendMail(const lang::DStringPtr& to, const lang::DStringPtr& subject, const lang::DStringPtr& body) override;
    qmt::util::DVectorPtr getSubNetworkTypes() override;
    bool isOfferwallAvailable() override;
    bool showOfferwall(const lang::DStringPtr& text, const lang::WeakDelegate& closed,
                       const TextDelegate& result) override;

    // "mailto:" with the three parts percent-encoded; a null part is empty.
    static lang::DStringPtr mailtoUrl(const lang::DStringPtr& to, const lang::DStringPtr& subject,
                                      const lang::DStringPtr& body);
    // The offer wall's events: 0 without data, 1 with a NUL-terminated UTF-8 text.
    static int32_t onOfferwallClosed(void* data, void* user);
    static int32_t onOfferwallResult(void* data, void* user);
    static bool offerwallRegistered() { return registered_; }

private:
    static inline lang::WeakDelegate closed_;
    static inline TextDelegate result_;
    // Registration with the extension happens once per process; later calls swap delegates.
    static inline bool registered_ = false;
    // The network kinds, made on first use and released with the platform utilities.
    std::vector<lang::DObjectPtr> kinds_;
};

}  // namespace com::brightkeel::sdk
