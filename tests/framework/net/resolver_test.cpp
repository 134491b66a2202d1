/*
 * Checks address parsing and the queue of asynchronous name lookups. A lookup is handed to the
 * scripted platform, held there until the test answers it, and its outcome then reaches both the
 * status object and the bound delegate. The queue is shared by the whole process, so the fixture
 * finishes what is outstanding after each test and checks that nothing is queued.
 */
#include <string>
#include <vector>

#include "framework/ostrel/src/common/net/inet_address.h"
#include "tests/framework/net/net_fixture.h"

namespace qmt::net {
namespace {

using test::NetPlatform;
using test::S;
using test::text;

// What a lookup's delegate received.
class Receiver final : public lang::DObject {
public:
    // Keeps a cancelled lookup as "cancelled:null" and a failed one as "null", so comparing the
    // list checks the kind, number and order of deliveries together.
    void resolved(const DInetAddressPtr& address, bool cancelled) {
        calls.push_back((cancelled ? "cancelled:" : "") + (address ? text(address->getHostAddress()) : "null"));
    }
    std::vector<std::string> calls;
};

class Resolver : public test::NetTest {
protected:
    // The loop reads size() afresh on each pass, because answering one lookup can start a queued
    // one and so add an entry. Entries already answered or cancelled are passed over.
    void TearDown() override {
        // Nothing may be left in the process-wide queue for the next test.
        for (size_t i = 0; i < NetPlatform::lookups.size(); ++i) NetPlatform::answerLookup(i, nullptr);
        EXPECT_EQ(ResolveAsyncRequest::queuedLookups(), 0);
    }
    // The delegate is bound to the raw receiver; the test that drops r relies on the delegate not
    // keeping it alive.
    DResolveAdressRequestStatusPtr lookup(const char* host) {
        return DInetAddress::getByNameAsync(S(host), ResolvedDelegate::bind<&Receiver::resolved>(r.raw()));
    }
    lang::DPtr<Receiver> r{new Receiver};
    static constexpr uint8_t kAddress[4] = {192, 168, 0, 1};
};

TEST_F(Resolver, LiteralsPortsAndAddresses) {
    // The check looks at the shape and not at the values: an empty part or 999 still counts as a
    // literal, while a wrong number of parts or letters does not.
    struct Case { const char* host; bool literal; };
    for (const Case& k : {Case{"10.0.0.1", true}, Case{"1..2.3", true}, Case{"10.0.0", false},
                          Case{"a.b.c.d", false}, Case{"1.2.3.4.5", false}, Case{"999.1.1.1", true}})
        EXPECT_EQ(DInetAddress::isIpv4Literal(S(k.host)), k.literal) << k.host;
    EXPECT_EQ(DInetAddress::parsePort(S("8080")), 8080);
    // 65537 is 65536 + 1, so the low 16 bits leave 1.
    EXPECT_EQ(DInetAddress::parsePort(S("65537")), 1) << "cut to 16 bits";
    EXPECT_EQ(test::raised([] { DInetAddress::parsePort(S("http")); }), lang::DNumberFormatException);

    uint32_t network;
    // Copying the bytes keeps them in network order whatever the host's own order is.
    std::memcpy(&network, kAddress, 4);
    lang::DPtr<DInet4Address> a(new MyIp4Adress(network, S("router")));
    EXPECT_EQ(text(a->getHostAddress()), "192.168.0.1");
    // The length is given because the third byte is zero; without it the string would end after
    // two bytes.
    EXPECT_EQ(test::bytes(a->getAddress()), std::string("\xC0\xA8\x00\x01", 4));
    EXPECT_EQ(text(a->getHostName()), "router");
    EXPECT_FALSE(a->isFirstOctet224());
    EXPECT_STREQ(a->getClassName(), "DInet4Address");
    EXPECT_TRUE(a->instanceOf("DInet4Address"));
    EXPECT_FALSE(a->instanceOf(static_cast<const char*>(nullptr)));
    const uint8_t multicast[4] = {224, 0, 0, 1};
    std::memcpy(&network, multicast, 4);
    EXPECT_TRUE(lang::DPtr<DInet4Address>(new MyIp4Adress(network, nullptr))->isFirstOctet224());
}

TEST_F(Resolver, LookupsRunOneAtATimeThroughThePlatform) {
    DResolveAdressRequestStatusPtr first = lookup("one.test");
    DResolveAdressRequestStatusPtr second = lookup("two.test");
    ASSERT_EQ(NetPlatform::lookups.size(), 1u) << "the second waits in the queue";
    EXPECT_EQ(NetPlatform::lookups[0].host, "one.test");
    EXPECT_EQ(NetPlatform::lookups[0].type, K7Q_INET_LOOKUP_IPV4);
    EXPECT_EQ(NetPlatform::lookups[0].most, 1);
    EXPECT_TRUE(first->isPending());
    // Answering finishes the first lookup and starts the second within this one call, so no frame
    // has to run in between.
    NetPlatform::answerLookup(0, kAddress);
    EXPECT_FALSE(first->isPending());
    EXPECT_EQ(text(first->getResult()->getHostAddress()), "192.168.0.1");
    EXPECT_EQ(text(first->getResult()->getHostName()), "one.test");
    // Answered entries stay in the vector, which is why the second lookup is found at index 1.
    ASSERT_EQ(NetPlatform::lookups.size(), 2u) << "the finish started the next";
    NetPlatform::answerLookup(1, nullptr);
    EXPECT_FALSE(second->isPending());
    EXPECT_FALSE(second->getResult());
    EXPECT_EQ(r->calls, (std::vector<std::string>{"192.168.0.1", "null"}));
}

TEST_F(Resolver, APlatformRefusalFailsAtOnce) {
    NetPlatform::lookupAnswer = 1;
    DResolveAdressRequestStatusPtr s = lookup("busy.test");
    // The failure is delivered before getByNameAsync returns, so the status is already finished
    // when the caller first sees it.
    EXPECT_FALSE(s->isPending());
    EXPECT_EQ(r->calls, (std::vector<std::string>{"null"}));
    EXPECT_EQ(ResolveAsyncRequest::queuedLookups(), 0);
}

TEST_F(Resolver, CancelRunningOrQueuedDeliversOnceAndTheQueueMovesOn) {
    DResolveAdressRequestStatusPtr running = lookup("run.test");
    DResolveAdressRequestStatusPtr queued = lookup("queued.test");
    DResolveAdressRequestStatusPtr last = lookup("last.test");
    // Cancelling a queued lookup calls the delegate at once and leaves the platform alone: the
    // count of platform cancels is still just 1 after the running lookup is cancelled too.
    queued->cancel();
    EXPECT_TRUE(queued->isCancelled());
    EXPECT_EQ(r->calls, (std::vector<std::string>{"cancelled:null"}));
    // Ending the running lookup moves the queue on in the same call, past the cancelled entry to
    // the last one.
    running->cancel();
    EXPECT_EQ(NetPlatform::cancels, 1) << "the platform lookup is cancelled";
    EXPECT_TRUE(running->isCancelled());
    // The queued one never asks the platform: the next lookup is the last one.
    ASSERT_EQ(NetPlatform::lookups.size(), 2u);
    EXPECT_EQ(NetPlatform::lookups[1].host, "last.test");
    NetPlatform::answerLookup(1, kAddress);
    running->cancel();  // after the end: nothing more
    EXPECT_EQ(r->calls, (std::vector<std::string>{"cancelled:null", "cancelled:null", "192.168.0.1"}));
    EXPECT_FALSE(last->isCancelled());
}

TEST_F(Resolver, ADroppedStatusOrADeadReceiverLosesOnlyTheResult) {
    lookup("dropped.test");  // status dropped at once
    NetPlatform::answerLookup(0, kAddress);
    EXPECT_EQ(r->calls, (std::vector<std::string>{"192.168.0.1"}));
    DResolveAdressRequestStatusPtr s = lookup("orphan.test");
    // Releases the receiver while the lookup is still running; the status must finish even so.
    r = nullptr;
    NetPlatform::answerLookup(1, kAddress);  // the dead receiver's call is dropped
    EXPECT_FALSE(s->isPending());
    EXPECT_EQ(ResolveAsyncRequest::queuedLookups(), 0);
}

}  // namespace
}  // namespace qmt::net
