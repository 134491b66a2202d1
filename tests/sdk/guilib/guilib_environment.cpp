/*
 * Gives the GUI library a host to run on: heap calls go to the C library, time comes from
 * fakeClockMs, and links and debug lines land in the fixture's lists. A global gtest environment
 * binds these functions before the first test. gtest owns that environment, so the table inside it
 * lasts for the whole run.
 */
#include <cstdlib>

#include "api/k7q_hash.h"
#include "tests/engine/core/fake_api.h"
#include "tests/sdk/guilib/guilib_fixture.h"

namespace {

void* GuiHeapAlloc(size_t n) { return std::malloc(n); }
void* GuiHeapRealloc(void* p, size_t n) { return std::realloc(p, n); }
void GuiHeapFree(void* p) { std::free(p); }
int64_t GuiClock() { return qmt::test::fakeClockMs < 0 ? 0 : qmt::test::fakeClockMs; }
int32_t GuiExecRun(const char* text, uint8_t) { return qmt::test::g_guiRequests.push_back(text), 0; }
void GuiDebugOutput(const char* text) { qmt::test::g_guiDebugLines.emplace_back(text); }
// Slots past the first stay null. size must cover at least one pointer, because slot 0 is written
// without a check.
int GuiExtGetHash(uint32_t hash, void* target, uint32_t size) {
    if (hash != k7q::Djb2Folded("k7qOSExec")) return 1;
    auto** slots = static_cast<void**>(target);
    for (uint32_t i = 0; i < size / sizeof(void*); ++i) slots[i] = nullptr;
    slots[0] = reinterpret_cast<void*>(&GuiExecRun);
    return 0;
}

class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        api_.Set("k7qMallocBase", &GuiHeapAlloc)
            .Set("k7qReallocBase", &GuiHeapRealloc)
            .Set("k7qFreeBase", &GuiHeapFree)
            .Set("k7qTimerGetMs", &GuiClock)
            .Set("k7qExtGetHash", &GuiExtGetHash)
            .Set("k7qDebugOutputString", &GuiDebugOutput);
        api_.Bind();
    }

private:
    zu::test::FakeApi api_;
};

[[maybe_unused]] testing::Environment* const g_guiEnvironment =
    testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
