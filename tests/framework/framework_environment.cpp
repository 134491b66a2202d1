/*
 * Registers a global test environment that binds the bounded C heap's memory functions to a fake
 * module table before any test runs.
 */
#include "tests/framework/bounded_heap.h"
#include "tests/framework/framework_fixture.h"
#include "tests/engine/core/fake_api.h"

namespace {

class FrameworkEnvironment : public testing::Environment {
public:
    void SetUp() override { qmt::test::BoundedHeap::install(api_).Bind(); }

private:
    zu::test::FakeApi api_;
};

[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new FrameworkEnvironment);

}  // namespace
