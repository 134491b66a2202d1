// sms://address: incoming text messages from the platform's SMS extension, handed to a
// listener. The extension is not delivered on this platform, so registration fails and the
// connection stays silent; it behaves the same whenever an extension answers.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/microedition/io/connection.h"
#include "framework/ostrel/src/common/util/vector.h"

namespace qmt::wireless::messaging {

class DMessage final : public lang::DObject {
public:
    QMT_CLASS_NAME(DMessage)
    void setAddress(const lang::DStringPtr& address) { address_ = address; }
    void setPayloadText(const lang::DStringPtr& text) { payloadText_ = text; }
    const lang::DStringPtr& getAddress() const { return address_; }
    const lang::DStringPtr& getPayloadText() const { return payloadText_; }

private:
    lang::DStringPtr address_;
    lang::DStringPtr payloadText_;
};

class DMessageConnection;

// Told of each incoming message.
class DMessageListener : public lang::DObject {
public:
    virtual void notifyIncomingMessage(DMessageConnection* connection) = 0;
};

// The record the extension hands to the receive function: NUL-terminated UTF-8 texts.
struct SmsRecord {
    const char* address;
    const char* text;
};

class DMessageConnection final : public microedition::io::DConnection {
public:
    QMT_CLASS_NAME(DMessageConnection)
    static constexpr int32_t kTextMessage = 1;
    ~DMessageConnection() override;

    // The address is the text after the first "//"; mode and flag are not used.
    static lang::DPtr<DMessageConnection> open(const lang::DStringPtr& url, int32_t mode, bool timeouts);

    int32_t getState() override { return 0; }
    void close() override { setMessageListener(nullptr); }
    // Registers with the extension for a listener, unregisters for null.
    void setMessageListener(const lang::DPtr<DMessageListener>& listener);

    const lang::DStringPtr& address() const { return address_; }
    bool registered() const { return registered_; }
    const util::DVectorPtr& messages() const { return messages_; }

    // The extension's receive function.
    static int32_t onMessage(const SmsRecord* record, void* connection);

private:
    DMessageConnection() : messages_(new util::DVector) {}

    lang::DPtr<DMessageListener> listener_;
    lang::DStringPtr address_;
    bool registered_ = false;
    util::DVectorPtr messages_;
};

}  // namespace qmt::wireless::messaging
