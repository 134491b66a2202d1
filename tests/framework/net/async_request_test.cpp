/*
 * Checks a request queue through one shared text log, to which jobs append when they run or are
 * cancelled and a watcher appends when the queue calls its delegates. The fixture gives each test
 * a fresh queue and three jobs. A job never ends by itself, so a test steps the queue by calling
 * finish() and then compares the whole log, which proves the order of calls as well as their
 * number.
 */
#include <string>

#include "framework/ostrel/src/common/util/async_request.h"
#include "tests/framework/net/net_fixture.h"

namespace qmt::util {
namespace {

using test::raised;

std::string g_log;

// Logs its runs and cancels; finishes when the test says so.
class Job final : public AsyncRequest {
public:
    explicit Job(char name) : name_(name) {}
    void run() override { g_log += std::string("run ") + name_ + ";"; }
    void cancel(int32_t code) override { g_log += std::string("cancel ") + name_ + std::to_string(code) + ";"; }

private:
    char name_;
};

class Watcher final : public lang::DObject {
public:
    void added(AsyncRequestQueue*, AsyncRequest*) { g_log += "added;"; }
    // The letter shows isStarted() at the moment of the call: "s" for a request that had run, "-"
    // for one that was still waiting.
    void finished(AsyncRequestQueue*, AsyncRequest* r) { g_log += std::string("finished ") + (r->isStarted() ? "s" : "-") + ";"; }
};

class Queue : public test::NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        // The log is global and outlives the fixture, so entries of an earlier test would
        // otherwise break the exact comparisons.
        g_log.clear();
    }
    lang::DPtr<Job> a{new Job('a')}, b{new Job('b')}, c{new Job('c')};
    AsyncRequestQueuePtr q{new AsyncRequestQueue};
};

TEST_F(Queue, RunsOneAtATimeInAddingOrder) {
    EXPECT_TRUE(q->isEmpty());
    for (auto* j : {a.raw(), b.raw(), c.raw()}) q->add(AsyncRequestPtr(j));
    EXPECT_EQ(g_log, "run a;");
    a->finish();
    EXPECT_EQ(g_log, "run a;run b;");
    EXPECT_FALSE(a->isStarted());
    b->finish();
    c->finish();
    EXPECT_EQ(g_log, "run a;run b;run c;");
    EXPECT_TRUE(q->isEmpty());
    a->finish();  // not started: nothing
    q->add(AsyncRequestPtr(a.raw()));  // a finished request may come again
    EXPECT_EQ(g_log, "run a;run b;run c;run a;");
}

TEST_F(Queue, ARequestBelongsToOneLivingQueue) {
    AsyncRequestQueuePtr other(new AsyncRequestQueue);
    q->add(AsyncRequestPtr(a.raw()));
    EXPECT_EQ(raised([&] { other->add(AsyncRequestPtr(a.raw())); }), lang::DIllegalArgumentException);
    EXPECT_EQ(raised([&] { q->add(AsyncRequestPtr(a.raw())); }), lang::DIllegalArgumentException);
    EXPECT_EQ(raised([&] { q->add(nullptr); }), lang::DNullPointerException);
    // An empty queue has no request to finish, hence the illegal state; below, b is queued behind
    // a, so there the argument is at fault.
    EXPECT_EQ(raised([&] { other->requestFinished(a.raw()); }), lang::DIllegalStateException);
    q->add(AsyncRequestPtr(b.raw()));
    EXPECT_EQ(raised([&] { q->requestFinished(b.raw()); }), lang::DIllegalArgumentException) << "not element 0";
    // A dead queue lets its request finish quietly and go elsewhere.
    q = nullptr;
    a->finish();
    EXPECT_FALSE(a->isStarted());
    other->add(AsyncRequestPtr(a.raw()));
    EXPECT_EQ(g_log, "run a;run a;");
}

TEST_F(Queue, CancelAllGoesFromTheLastAddedAndKeepsStartedFlags) {
    lang::DPtr<Watcher> w(new Watcher);
    q->setAddedDelegate(AsyncRequestQueue::Delegate::bind<&Watcher::added>(w.raw()));
    q->setFinishedDelegate(AsyncRequestQueue::Delegate::bind<&Watcher::finished>(w.raw()));
    for (auto* j : {a.raw(), b.raw(), c.raw()}) q->add(AsyncRequestPtr(j));
    g_log.clear();
    // The 7 reaches each job's cancel() and shows up as "c7"; true asks for the finished delegate
    // too, which the later call with false leaves out.
    q->cancelAll(7, true);
    EXPECT_EQ(g_log, "cancel c7;finished -;cancel b7;finished -;cancel a7;finished s;");
    EXPECT_TRUE(q->isEmpty());
    // Still started: added again, it does not run.
    g_log.clear();
    q->add(AsyncRequestPtr(a.raw()));
    EXPECT_EQ(g_log, "added;");
    q->cancelAll(0, false);
    EXPECT_EQ(g_log, "added;cancel a0;");
    // A dead delegate target surfaces from the queue.
    w = nullptr;
    // The delegate does not keep its target alive, so clearing w destroys the watcher and the next
    // add raises.
    EXPECT_EQ(raised([&] { q->add(AsyncRequestPtr(c.raw())); }), lang::DNullWeakPointerException);
}

}  // namespace
}  // namespace qmt::util
