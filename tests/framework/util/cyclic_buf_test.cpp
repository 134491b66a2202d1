/*
 * Checks DCyclicBuf, a ring of bytes that is either fixed in size or grows on write, first with
 * cases traced by hand and then with random operations. Bytes move in two ways: copied by write,
 * read and readByte, or through a lent span that beginWrite or beginRead opens and the matching
 * commit closes. The random part repeats each change on a deque and compares count, free space and
 * search result after each step, so a drift between the two shows at the step that caused it.
 */
#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "framework/ostrel/src/common/util/cyclic_buf.h"
#include "tests/framework/framework_fixture.h"

namespace qmt::util {
namespace {

// Gives first, first + 1 and so on, so a byte's value tells where it stood in the input. Values
// past 127 wrap to negative in the cast.
std::vector<signed char> bytes(int n, int first = 0) {
    std::vector<signed char> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<signed char>(first + i);
    return v;
}

TEST(CyclicBufTest, FullBufferLendsItsReadableSpanAndRefusesToLendRoom) {
    DCyclicBuf b(8, false);
    auto in = bytes(8);
    std::vector<signed char> out(8);
    // Writing and reading 5 bytes empties the buffer again but moves both positions to 5, so the
    // next full write has to wrap: slots 5 to 7 take the values 0 to 2, slots 0 to 4 take 3 to 7.
    ASSERT_EQ(b.write(in.data(), 5), 5);
    ASSERT_EQ(b.read(out.data(), 5), 5);
    ASSERT_EQ(b.write(in.data(), 8), 8);  // wraps: readPos = writePos = 5
    // Equal positions also describe an empty buffer, so a full one must be told apart by its
    // count.
    EXPECT_EQ(b.getContiguousFree(), 0);
    int32_t len = -1;
    EXPECT_EQ(b.beginWrite(&len), nullptr);
    EXPECT_EQ(len, 0);
    signed char* span = b.beginRead(&len);
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(len, 3);  // capacity - readPos
    EXPECT_EQ(b.beginRead(&len), nullptr);  // one lend at a time
    EXPECT_EQ(b.read(out.data(), 1), -1);
    EXPECT_EQ(b.readByte(), -1);
    EXPECT_EQ(b.grow(4), -1);
    EXPECT_EQ(b.commitRead(3), 3);  // ends exactly at the end of the storage
    span = b.beginRead(&len);
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(len, 5);
    EXPECT_EQ(span[0], 3);  // the bytes held at the start
    // Committing 0 bytes drops nothing yet still closes the lend, which is why the next commit
    // answers -1.
    EXPECT_EQ(b.commitRead(0), 0);
    EXPECT_EQ(b.commitRead(1), -1);  // no lend left
}

TEST(CyclicBufTest, FixedTakesWhatFitsGrowableGrowsFirst) {
    auto in = bytes(25);
    DCyclicBuf fixed(10, false);
    EXPECT_EQ(fixed.write(in.data(), 25), 10);
    // Doubling 10 would give 20, too little for 25 bytes, so the larger of the two amounts is
    // added: 10 + 25 = 35.
    DCyclicBuf growable(10, true);
    EXPECT_EQ(growable.write(in.data(), 25), 25);
    EXPECT_EQ(growable.getCapacity(), 35);  // grown by max(25, capacity)
    DCyclicBuf empty(4, true);
    EXPECT_EQ(empty.grow(4), 8);
    int32_t len = 0;
    EXPECT_NE(empty.beginWrite(&len), nullptr);
    EXPECT_EQ(len, 8);  // both positions at 0
}

TEST(CyclicBufTest, ReadByteAndIndexOf) {
    DCyclicBuf b(4, false);
    const signed char data[] = {10, -1, 7};
    b.write(data, 3);
    // The index counts from the next byte to be read, not from the start of the storage; after one
    // byte is read, 10 is no longer found.
    EXPECT_EQ(b.indexOf(10), 0);
    EXPECT_EQ(b.indexOf(7), 2);
    EXPECT_EQ(b.readByte(), 10);
    EXPECT_EQ(b.indexOf(10), -1);
    // The stored -1 comes back as 255, which keeps the result -1 free to mean an empty buffer.
    EXPECT_EQ(b.readByte(), 255);
    // One byte, 7, is still held in slot 2, so 10 goes to slot 3 and -1 to slot 0. The held order
    // is 7, 10, -1, which puts -1 at index 2.
    b.write(data, 2);  // wraps
    EXPECT_EQ(b.indexOf(-1), 2);
    EXPECT_EQ(b.readByte(), 7);
    EXPECT_EQ(b.readByte(), 10);
    EXPECT_EQ(b.readByte(), 255);
    EXPECT_EQ(b.readByte(), -1);
}

// Random operations against a deque of the held bytes.
void runModel(bool growable, unsigned seed) {
    std::mt19937 rng(seed);
    // Both ends are included, so pick(0, 5) can reach each of the six cases.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    DCyclicBuf b(pick(1, 16), growable);
    std::deque<signed char> model;
    signed char next = 0;
    std::vector<signed char> buffer(256);
    for (int step = 0; step < 4000; ++step) {
        const int capacity = b.getCapacity();
        const int free = capacity - static_cast<int>(model.size());
        switch (pick(0, 5)) {
            case 0: {
                const int n = pick(-2, 40);
                for (int i = 0; i < n && i < 256; ++i) buffer[static_cast<size_t>(i)] = next++;
                const int wrote = b.write(buffer.data(), n);
                // A zero or negative length comes straight back: -2 gives -2. Otherwise a growable
                // buffer takes all n bytes, and a fixed one with 4 free takes 4 of 10.
                const int expected = n <= 0 ? n : growable ? n : std::min(n, free);
                ASSERT_EQ(wrote, expected) << step;
                for (int i = 0; i < wrote; ++i) model.push_back(buffer[static_cast<size_t>(i)]);
                break;
            }
            case 1: {
                const int n = pick(-2, 40);
                const int got = b.read(buffer.data(), n);
                // Unlike write, read answers 0 for a negative length.
                ASSERT_EQ(got, std::max(0, std::min(n, static_cast<int>(model.size())))) << step;
                for (int i = 0; i < got; ++i, model.pop_front()) ASSERT_EQ(buffer[static_cast<size_t>(i)], model.front());
                break;
            }
            case 2: {
                const int got = b.readByte();
                if (model.empty()) {
                    ASSERT_EQ(got, -1);
                } else {
                    ASSERT_EQ(got, static_cast<uint8_t>(model.front()));
                    model.pop_front();
                }
                break;
            }
            case 3: {
                int32_t len = 0;
                signed char* span = b.beginRead(&len);
                ASSERT_EQ(span == nullptr, model.empty());
                if (!span) break;
                ASSERT_GE(len, 1);
                // The span stops at the end of the storage, so it can be shorter than the number
                // of bytes held.
                ASSERT_LE(len, static_cast<int>(model.size()));
                for (int i = 0; i < len; ++i) ASSERT_EQ(span[i], model[static_cast<size_t>(i)]);
                // Goes one below and three above the valid range, since the commit must clamp both
                // ways. It also has to close the lend each time, or the next step would be
                // refused.
                const int take = pick(-1, len + 3);
                const int dropped = b.commitRead(take);
                ASSERT_EQ(dropped, std::max(0, std::min(take, len)));
                model.erase(model.begin(), model.begin() + dropped);
                break;
            }
            case 4: {
                int32_t len = 0;
                signed char* span = b.beginWrite(&len);
                ASSERT_EQ(span == nullptr, free == 0);
                if (!span) break;
                ASSERT_GE(len, 1);
                ASSERT_LE(len, free);
                const int put = pick(-1, len + 3);
                // Stops at len even when put is larger, so nothing is stored outside the lent
                // room.
                for (int i = 0; i < std::min(put, len); ++i) span[i] = next++;
                const int added = b.commitWrite(put);
                ASSERT_EQ(added, std::max(0, std::min(put, len)));
                for (int i = 0; i < added; ++i) model.push_back(span[i]);
                break;
            }
            case 5: {
                if (pick(0, 3) != 0) break;  // growing is rare
                const int extra = pick(-8, 8);
                const int capacityAfter = b.grow(extra);
                // A negative extra shrinks the buffer, but not below what it holds: capacity 10
                // with 7 held and extra -8 gives 7, not 2. Fixed buffers follow the same rule, as
                // the flag only concerns growth by write.
                ASSERT_EQ(capacityAfter, std::max(static_cast<int>(model.size()), capacity + extra));
                break;
            }
        }
        ASSERT_EQ(b.getCount(), static_cast<int>(model.size())) << step;
        ASSERT_EQ(b.getFreeSpace(), b.getCapacity() - static_cast<int>(model.size()));
        const int lf = b.indexOf(10);
        auto it = std::find(model.begin(), model.end(), 10);
        ASSERT_EQ(lf, it == model.end() ? -1 : static_cast<int>(it - model.begin())) << step;
    }
}

TEST(CyclicBufTest, RandomOperationsMatchADequeModel) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // Names the seed in a failure, which is enough to repeat the run. A failed ASSERT leaves
        // only that runModel call, so the other seeds still run.
        SCOPED_TRACE(seed);
        runModel(false, seed);
        runModel(true, seed + 100);
    }
}

}  // namespace
}  // namespace qmt::util
