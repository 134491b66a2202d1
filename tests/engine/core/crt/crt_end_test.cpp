#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/engine/core/crt/crt_fixture.h"

namespace zu::test {
namespace {

class CrtEnd : public CrtTest {
protected:
    CrtEnd() { settings_ = "[K7Q]\nSysStdOut = \"ram://out.txt\"\n"; }
    // Bytes in use in heap 7, where the layer takes its own records from.
    static int32_t LayerHeapUsed() {
        int32_t previous = k7q::k7qMemoryGetInt(0);
        k7q::k7qMemorySetInt(0, 7);
        int32_t used = k7q::k7qMemoryGetInt(3);
        k7q::k7qMemorySetInt(0, previous);
        return used;
    }
};

// A run's records (memory key and table, value table, console buffers, the redirect file)
// all go back at the end, so that runs one after another take nothing for good.
TEST_F(CrtEnd, GivesBackEverythingTheRunTook) {
    zu::CrtEnd();
    int32_t before = LayerHeapUsed();
    for (int run = 0; run < 3; ++run) {
        CrtStart();
        EXPECT_GT(LayerHeapUsed(), before);
        printf("run %d\n", run);
        free(malloc(100));
        zu::CrtEnd();
        EXPECT_EQ(LayerHeapUsed(), before) << run;
        std::ifstream in(base_ / "ram" / "out.txt");
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), "run " + std::to_string(run) + "\n");  // closed and complete
    }
    CrtStart();  // for the fixture's own end
}

}  // namespace
}  // namespace zu::test
