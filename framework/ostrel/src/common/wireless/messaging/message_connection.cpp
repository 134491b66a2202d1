/*
 * Connects one listener to the SMS extension: setting it registers a static receive function, and
 * each message that arrives is stored and then announced. The extension holds the connection as a
 * raw pointer, so registration must end before the connection does.
 */
#include "framework/ostrel/src/common/wireless/messaging/message_connection.h"

#include "engine/core/ext_stubs.h"

namespace qmt::wireless::messaging {

using lang::DString;
using lang::DStringPtr;

DMessageConnection::~DMessageConnection() {
    // The receive function must not outlive us in the extension's table.
    setMessageListener(nullptr);
}

lang::DPtr<DMessageConnection> DMessageConnection::open(const DStringPtr& url, int32_t, bool) {
    lang::DPtr<DMessageConnection> c(new DMessageConnection);
    const int at = url->indexOf(u"//", 0);
    c->address_ = at >= 0 ? url->substring(at + 2) : url;
    return c;
}

void DMessageConnection::setMessageListener(const lang::DPtr<DMessageListener>& listener) {
    listener_ = listener;
    const auto receive = reinterpret_cast<const void*>(&onMessage);
    // Replacing one listener with another leaves the registration alone. After a failed one
    // registered_ stays false, so the next call with a listener tries again.
    if (listener_ && !registered_) {
        if (zu::k7qSMSRegister(kTextMessage, receive, this) == 0) {
            zu::k7qSMSStart();
            registered_ = true;
        }
    } else if (!listener_ && registered_) {
        zu::k7qSMSStop();
        zu::k7qSMSUnRegister(kTextMessage, receive);
        registered_ = false;
    }
}

int32_t DMessageConnection::onMessage(const SmsRecord* record, void* connection) {
    auto* c = static_cast<DMessageConnection*>(connection);
    if (!c || !record || !c->listener_) return 0;
    lang::DPtr<DMessage> message(new DMessage);
    message->setAddress(DString::fromUTF8(record->address));
    message->setPayloadText(DString::fromUTF8(record->text));
    // Stored before the listener is told, so that it can already find the message in messages().
    c->messages_->addElement(lang::DObjectPtr(message.raw()));
    // Own reference, as the listener may clear itself from the connection during the call.
    lang::DPtr<DMessageListener> listener = c->listener_;
    listener->notifyIncomingMessage(c);
    return 0;
}

}  // namespace qmt::wireless::messaging
