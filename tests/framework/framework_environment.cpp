#include <cstdlib>

#include "tests/framework/framework_fixture.h"
#include "tests/engine/core/fake_api.h"

namespace {

void* HeapAlloc(size_t n) { return std::malloc(n); }
void* HeapRealloc(void* p, size_t n) { return std::realloc(p, n); }
void HeapFree(void* p) { std::free(p); }

class FrameworkEnvironment : public testing::Environment {
public:
    void SetUp() override {
        api_.Set("k7qMallocBase", &HeapAlloc).Set("k7qReallocBase", &HeapRealloc).Set("k7qFreeBase", &HeapFree);
        api_.Bind();
    }

private:
    zu::test::FakeApi api_;
};

[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new FrameworkEnvironment);

}  // namespace
