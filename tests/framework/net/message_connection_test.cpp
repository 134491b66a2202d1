/*
 * Runs a message connection against the scripted SMS extension of NetPlatform, first missing and
 * then present. The second test follows a record from the captured receive callback through the
 * connection's message list to the listener, while the log string smsCalls pins the order of the
 * extension calls. smsPresent must be set before the connection looks the extension up, because
 * the fake reads it at that moment.
 */
#include <string>

#include "framework/ostrel/src/common/wireless/messaging/message_connection.h"
#include "tests/framework/net/net_fixture.h"

namespace qmt::wireless::messaging {
namespace {

using test::NetPlatform;
using test::S;
using test::text;

class Listener final : public DMessageListener {
public:
    void notifyIncomingMessage(DMessageConnection* c) override { ++heard, last = c; }
    int heard = 0;
    DMessageConnection* last = nullptr;
};

// The cast has no run-time check, so the url must use the sms scheme.
lang::DPtr<DMessageConnection> openSms(const char* url) {
    microedition::io::DConnectionPtr c = microedition::io::DConnection::open(S(url), 3, false);
    return lang::DPtr<DMessageConnection>(static_cast<DMessageConnection*>(c.raw()));
}

using MessageConnection = test::NetTest;

TEST_F(MessageConnection, WithoutTheExtensionItStaysSilent) {
    lang::DPtr<DMessageConnection> c = openSms("sms://+123456");
    ASSERT_TRUE(c);
    EXPECT_EQ(text(c->address()), "+123456");
    EXPECT_EQ(c->getState(), 0);
    c->setMessageListener(lang::DPtr<DMessageListener>(new Listener));
    EXPECT_FALSE(c->registered());
    c->close();
    EXPECT_EQ(NetPlatform::smsCalls, "");
}

TEST_F(MessageConnection, WithAnExtensionMessagesReachTheListener) {
    NetPlatform::smsPresent = true;
    lang::DPtr<Listener> listener(new Listener);
    lang::DPtr<DMessageConnection> c = openSms("sms://5550100");
    c->setMessageListener(lang::DPtr<DMessageListener>(listener.raw()));
    c->setMessageListener(lang::DPtr<DMessageListener>(listener.raw()));
    EXPECT_EQ(NetPlatform::smsCalls, "register1;start;") << "the same listener registers once";
    ASSERT_EQ(NetPlatform::smsUser, c.raw());
    const SmsRecord record{"+44 7700", "h\xC3\xA9llo"};
    NetPlatform::smsReceive(&record, NetPlatform::smsUser);
    EXPECT_EQ(listener->heard, 1);
    ASSERT_EQ(c->messages()->size(), 1);
    auto* m = static_cast<DMessage*>(c->messages()->elementAt(0));
    EXPECT_EQ(text(m->getAddress()), "+44 7700");
    // C3 A9 is the UTF-8 form of U+00E9, so the two bytes must arrive as the one character at
    // index 1.
    EXPECT_EQ(m->getPayloadText()->charAt(1), u'\u00e9');
    c->close();
    EXPECT_EQ(NetPlatform::smsCalls, "register1;start;stop;unregister1;");
    // Closing unregistered the callback and cleared smsReceive, so the late message is handed to
    // onMessage directly.
    DMessageConnection::onMessage(&record, c.raw());  // no listener: dropped
    EXPECT_EQ(listener->heard, 1);
    EXPECT_EQ(c->messages()->size(), 1);
}

}  // namespace
}  // namespace qmt::wireless::messaging
