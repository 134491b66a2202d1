/*
 * Checks the bigint functions against OpenSSL on random operands and against fixed results, then
 * checks how they manage their records and report misuse. The arithmetic functions and
 * bint_compare use up the references passed to them, so operands are built anew for each call, and
 * Take reads a result and releases it. The fixture calls bint_initialize before each test. A test
 * that should leave nothing behind finishes with EndCleanly, which expects only the permanent
 * values to be active and no error to be recorded.
 */
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "launcher/media/crypto/bigint.h"
#include "tests/launcher/media/crypto/crypto_fixture.h"

using namespace k7q;
using k7q::test::TakeCryptoError;
using Bytes = std::vector<uint8_t>;

namespace {

// Leaves the reference with the caller; Take is the variant that releases it.
std::string Dec(const bigint* v) {
    char* text = mpz_get_str(nullptr, 10, v->value);
    std::string out = text;
    // With a null buffer mpz_get_str allocates through GMP's current allocator, which need not be
    // malloc, so the matching free function is fetched. It wants the block's size, the text and
    // its terminator.
    void (*freeFn)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freeFn);
    freeFn(text, out.size() + 1);
    return out;
}

// Takes over the result: its decimal text.
std::string Take(bigint* v) {
    std::string out = Dec(v);
    bint_free(v);
    return out;
}

// The bytes are a magnitude with the highest first. A negative number is made as 0 - v, which uses
// up v; the zero comes from an empty input and is a permanent value, so nothing is left over. A
// zero magnitude stays plain zero even when negative is set.
bigint* Number(const Bytes& magnitude, bool negative = false) {
    bigint* v = bint_from_bytes(magnitude.data(), static_cast<int32_t>(magnitude.size()));
    return negative ? bint_subtract(bint_from_bytes(nullptr, 0), v) : v;
}

bigint* Small(int64_t n) {
    // Negating in unsigned arithmetic avoids the signed overflow of the lowest int64_t, whose
    // magnitude is 2^63. For -7 this gives 7, and Number puts the sign back.
    uint64_t m = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    Bytes b;
    for (int i = 7; i >= 0; --i) b.push_back(static_cast<uint8_t>(m >> (8 * i)));
    return Number(b, n < 0);
}

struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// The OpenSSL twin of Number, with the same byte order and sign, so both libraries start from the
// same value.
Bn ToBn(const Bytes& magnitude, bool negative) {
    Bn b(BN_bin2bn(magnitude.data(), static_cast<int>(magnitude.size()), nullptr));
    if (negative) BN_set_negative(b.get(), 1);
    return b;
}

// Maps "-0" to "0", because the results are compared as text and a bigint zero has no minus sign.
std::string BnDec(const BIGNUM* b) {
    char* text = BN_bn2dec(b);
    std::string out = text;
    OPENSSL_free(text);
    return out == "-0" ? "0" : out;
}

struct Operand {
    Bytes magnitude;
    bool negative;
    // True for an empty magnitude as well. The sign plays no part, so a zero operand may still be
    // marked negative.
    bool IsZero() const {
        for (uint8_t b : magnitude)
            if (b) return false;
        return true;
    }
};

// Mixed sizes (0 to 96 bytes, some with leading zeros) and signs, with the component
// boundaries of a radix-2^31 layout among them.
class Operands {
public:
    // A fixed seed gives the same sequence in every run, so a failure can be repeated.
    explicit Operands(uint32_t seed) : rng_(seed) {}
    Operand Next(size_t maxBytes = 96) {
        Operand op;
        op.negative = rng_() & 1;
        // Three draws in eight give a fixed edge value: 2^31 - 1, 2^31, and 1 behind leading
        // zeros. The others have a random length from 0 to maxBytes, so an empty operand occurs
        // too.
        switch (rng_() % 8) {
        case 0: op.magnitude = {0x7f, 0xff, 0xff, 0xff}; break;
        case 1: op.magnitude = {0x80, 0x00, 0x00, 0x00}; break;
        case 2: op.magnitude = {0x00, 0x00, 0x01}; break;
        default:
            op.magnitude.resize(rng_() % (maxBytes + 1));
            for (uint8_t& b : op.magnitude) b = static_cast<uint8_t>(rng_());
        }
        return op;
    }
    // Gives plus or minus 2^40, a small number from -500 to 499, or a random value shifted right
    // by up to 59 bits so that all magnitudes occur. Zero is possible, and the caller must leave
    // it out as a divisor.
    int64_t NextInt64() {
        switch (rng_() % 4) {
        case 0: return (int64_t{1} << 40) * ((rng_() & 1) ? -1 : 1);
        case 1: return static_cast<int64_t>(rng_() % 1000) - 500;
        default: return static_cast<int64_t>((uint64_t{rng_()} << 32) | rng_()) >> (rng_() % 60);
        }
    }

private:
    std::mt19937 rng_;
};

class Bigint : public k7q::test::CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        bint_initialize();
        ctx_ = BN_CTX_new();
    }
    void TearDown() override {
        BN_CTX_free(ctx_);
        // A test may already have ended the run through EndCleanly, so checkLevel decides whether
        // bint_terminate is still due.
        if (BigintState().checkLevel) bint_terminate();
        CryptoTest::TearDown();
    }
    // Ends the run and expects that nothing was reported in it.
    void EndCleanly() {
        // Counted before bint_terminate; one reference too many or too few in the test shows up
        // here as another number.
        EXPECT_EQ(BigintState().activeCount, 3);  // the permanent values
        bint_terminate();
        EXPECT_EQ(k7qCryptoGetError(), 0) << k7qCryptoGetErrorString();
    }
    BN_CTX* ctx_ = nullptr;
};

TEST_F(Bigint, ArithmeticAgreesWithOpenSslOnRandomOperands) {
    Operands gen(20240611);
    for (int i = 0; i < 400; ++i) {
        Operand a = gen.Next(), b = gen.Next();
        Bn x = ToBn(a.magnitude, a.negative), y = ToBn(b.magnitude, b.negative);
        Bn r(BN_new());
        SCOPED_TRACE(BnDec(x.get()) + " , " + BnDec(y.get()));

        ASSERT_TRUE(BN_add(r.get(), x.get(), y.get()));
        // Both operands are built again for this and each later call, because the previous call
        // has released them.
        EXPECT_EQ(Take(bint_add(Number(a.magnitude, a.negative), Number(b.magnitude, b.negative))), BnDec(r.get()));
        ASSERT_TRUE(BN_sub(r.get(), x.get(), y.get()));
        EXPECT_EQ(Take(bint_subtract(Number(a.magnitude, a.negative), Number(b.magnitude, b.negative))),
                  BnDec(r.get()));
        ASSERT_TRUE(BN_mul(r.get(), x.get(), y.get(), ctx_));
        EXPECT_EQ(Take(bint_multiply(Number(a.magnitude, a.negative), Number(b.magnitude, b.negative))),
                  BnDec(r.get()));
        // A comparison releases its operands as well, although it returns no bigint.
        EXPECT_EQ(bint_compare(Number(a.magnitude, a.negative), Number(b.magnitude, b.negative)),
                  BN_cmp(x.get(), y.get()));
        // BN_rshift1 shifts the magnitude and keeps the sign, so halving rounds toward zero: -5
        // gives -2.
        ASSERT_TRUE(BN_rshift1(r.get(), x.get()));
        EXPECT_EQ(Take(bint_half(Number(a.magnitude, a.negative))), BnDec(r.get()));
        if (!b.IsZero()) {
            ASSERT_TRUE(BN_div(r.get(), nullptr, x.get(), y.get(), ctx_));
            EXPECT_EQ(Take(bint_divide(Number(a.magnitude, a.negative), Number(b.magnitude, b.negative))),
                      BnDec(r.get()));
            // BN_nnmod gives a remainder that is never negative. The modulus is passed as positive
            // on the bigint side because bint_mod refuses a negative one, and for OpenSSL the sign
            // of y does not change this remainder.
            ASSERT_TRUE(BN_nnmod(r.get(), x.get(), y.get(), ctx_));
            EXPECT_EQ(Take(bint_mod(Number(a.magnitude, a.negative), Number(b.magnitude, false))), BnDec(r.get()));
        }
        int64_t divisor = gen.NextInt64();
        if (divisor != 0) {
            // BN_set_word takes an unsigned word, so the magnitude goes in first and the sign is
            // set afterwards.
            uint64_t m = divisor < 0 ? 0 - static_cast<uint64_t>(divisor) : static_cast<uint64_t>(divisor);
            Bn dv(BN_new());
            ASSERT_TRUE(BN_set_word(dv.get(), m));
            BN_set_negative(dv.get(), divisor < 0);
            ASSERT_TRUE(BN_div(r.get(), nullptr, x.get(), dv.get(), ctx_));
            EXPECT_EQ(Take(bint_int_divide(Number(a.magnitude, a.negative), divisor)), BnDec(r.get()))
                << "divisor " << divisor;
        }
    }
    EndCleanly();
}

TEST_F(Bigint, ModPowerAgreesWithOpenSsl) {
    Operands gen(7);
    for (int i = 0; i < 120; ++i) {
        Operand base = gen.Next(64), exponent = gen.Next(12), modulus = gen.Next(64);
        // A zero modulus is an error, tested separately. A zero exponent is left to SmallCases,
        // which expects x^0 mod 1 to be 1 although the true remainder is 0.
        if (modulus.IsZero() || exponent.IsZero()) continue;
        Bn b = ToBn(base.magnitude, base.negative), e = ToBn(exponent.magnitude, false),
           m = ToBn(modulus.magnitude, false), r(BN_new());
        // The base may be negative or larger than the modulus, so it is first brought into the
        // range from 0 to m - 1.
        ASSERT_TRUE(BN_nnmod(b.get(), b.get(), m.get(), ctx_));
        ASSERT_TRUE(BN_mod_exp(r.get(), b.get(), e.get(), m.get(), ctx_));
        EXPECT_EQ(Take(bint_mod_power(Number(base.magnitude, base.negative), Number(exponent.magnitude),
                                      Number(modulus.magnitude))),
                  BnDec(r.get()));
    }
    EndCleanly();
}

TEST_F(Bigint, SmallCases) {
    struct Case {
        const char* what;
        bigint* (*make)();
        const char* expected;
    };
    // Division truncates while bint_mod never goes below zero, so the two do not pair up for
    // negative numbers: -7 / 2 is -3, yet -7 mod 3 is 2. Halving 2^31 + 1 carries a bit across a
    // 31-bit boundary and drops the lowest, leaving 2^30.
    const Case cases[] = {
        {"4^13 mod 497", [] { return bint_mod_power(Small(4), Small(13), Small(497)); }, "445"},
        {"x^0 mod 1 is one", [] { return bint_mod_power(Small(5), Small(0), Small(1)); }, "1"},
        {"7 mod 3", [] { return bint_mod(Small(7), Small(3)); }, "1"},
        {"-7 mod 3", [] { return bint_mod(Small(-7), Small(3)); }, "2"},
        {"-7 / 2", [] { return bint_divide(Small(-7), Small(2)); }, "-3"},
        {"2^62 / 2^40",
         [] { return bint_int_divide(bint_multiply(Small(int64_t{1} << 31), Small(int64_t{1} << 31)), int64_t{1} << 40); },
         "4194304"},
        {"3 - 10", [] { return bint_subtract(Small(3), Small(10)); }, "-7"},
        {"half of 2^31 + 1", [] { return bint_half(Small((int64_t{1} << 31) + 1)); }, "1073741824"},
        {"half of 1", [] { return bint_half(Small(1)); }, "0"},
        {"half of -5", [] { return bint_half(Small(-5)); }, "-2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Take(c.make()), c.expected) << c.what;
    EndCleanly();
}

TEST_F(Bigint, ZeroResultsHavePlusSign) {
    bigint* z = bint_subtract(Small(5), Small(5));
    EXPECT_EQ(Dec(z), "0");
    EXPECT_EQ(bint_sign(z), 1);
    // The comparison releases z, so no bint_free follows. bint_sign keeps its operand, which is
    // why h below is freed by hand.
    EXPECT_EQ(bint_compare(z, bint_from_bytes(nullptr, 0)), 0);
    bigint* h = bint_half(Small(-1));
    EXPECT_EQ(bint_sign(h), 1);
    bint_free(h);
    EndCleanly();
}

TEST_F(Bigint, FromBytesSkipsLeadingZerosAndEmptyIsThePermanentZero) {
    const uint8_t one[] = {0, 0, 1};
    EXPECT_EQ(Take(bint_from_bytes(one, 3)), "1");
    bigint* zero = bint_from_bytes(one, 0);
    EXPECT_EQ(zero, BigintState().zero);
    // Releasing a permanent value has no effect however often it happens; the reference count
    // checked next is unchanged.
    bint_free(zero);
    bint_free(zero);
    EXPECT_EQ(zero->refs, kBigintPermanentRefs);
    EXPECT_EQ(bint_from_bytes(one, -4), BigintState().zero);
    EndCleanly();
}

TEST_F(Bigint, SharedOperandsAreLeftUnchanged) {
    bigint* x = Small(1000);
    // bint_copy adds a reference to the same record. Since x is then held more than once, the
    // operation must put its result in another record.
    bigint* sum = bint_add(bint_copy(x), bint_copy(x));
    bigint* product = bint_multiply(bint_copy(x), bint_copy(x));
    bigint* half = bint_half(bint_copy(x));
    EXPECT_EQ(Take(sum), "2000");
    EXPECT_EQ(Take(product), "1000000");
    EXPECT_EQ(Take(half), "500");
    // Five references were added and five used up by the three operations, so only the first is
    // left.
    EXPECT_EQ(x->refs, 1);
    EXPECT_EQ(Take(x), "1000");
    // A value held once is worked on in place.
    bigint* y = Small(6);
    // With a single reference the result goes into the first operand's own record, hence the same
    // pointer.
    EXPECT_EQ(bint_add(y, Small(1)), y);
    EXPECT_EQ(Take(y), "7");
    EndCleanly();
}

TEST_F(Bigint, ReleasedRecordsAreReusedNewestFirst) {
    bigint* a = Small(1);
    bigint* b = Small(2);
    int32_t active = BigintState().activeCount, free = BigintState().freeCount;
    bint_free(a);
    bint_free(b);
    EXPECT_EQ(BigintState().activeCount, active - 2);
    EXPECT_EQ(BigintState().freeCount, free + 2);
    // The free list works as a stack: b was released last, so it is at the head and the next new
    // value takes it.
    EXPECT_EQ(BigintState().freeList, b);
    bigint* c = Small(3);
    EXPECT_EQ(c, b);
    EXPECT_EQ(Take(c), "3");
    EndCleanly();
}

TEST_F(Bigint, FailedOperationsReportAndGiveZero) {
    struct Case {
        const char* message;
        bigint* (*make)();
    };
    const Case cases[] = {
        {"bint_int_divide: divide by zero", [] { return bint_int_divide(Small(9), 0); }},
        {"bint_divide: divide by zero", [] { return bint_divide(Small(9), Small(0)); }},
        {"bint_mod: zero or negative modulus", [] { return bint_mod(Small(9), Small(0)); }},
        {"bint_mod: zero or negative modulus", [] { return bint_mod(Small(9), Small(-4)); }},
        {"bint_mod_power: does not take negative exponents",
         [] { return bint_mod_power(Small(3), Small(-1), Small(7)); }},
        {"bint_mod: zero or negative modulus", [] { return bint_mod_power(Small(3), Small(2), Small(0)); }},
    };
    // A failed call still releases its operands and returns a zero that the caller must free, or
    // EndCleanly would find the count off. The error is taken in each round so that it cannot
    // stand in for the next one. For bint_mod_power with modulus 0 the message names bint_mod.
    for (const Case& c : cases) {
        EXPECT_EQ(Take(c.make()), "0") << c.message;
        auto error = TakeCryptoError();
        EXPECT_EQ(error.code, K7Q_ERR_DEVICE);
        EXPECT_EQ(error.detail, c.message);
    }
    EndCleanly();
}

TEST_F(Bigint, LeakIsReportedAtTerminate) {
    // The result is dropped on purpose, leaving one active value. The three permanent values are
    // not part of the reported count.
    Small(42);
    bint_terminate();
    auto error = TakeCryptoError();
    EXPECT_EQ(error.code, K7Q_ERR_DEVICE);
    EXPECT_EQ(error.detail, "bint_terminate: there were 1 un-freed bigints");
    EXPECT_EQ(BigintState().activeList, nullptr);
    EXPECT_EQ(BigintState().freeList, nullptr);
}

TEST_F(Bigint, DoubleReleaseIsReportedAndNeverLinkedTwice) {
    bigint* a = Small(1);
    bint_free(a);
    int32_t freeCount = BigintState().freeCount;
    bint_free(a);
    auto error = TakeCryptoError();
    EXPECT_EQ(error.code, K7Q_ERR_DEVICE);
    EXPECT_EQ(error.detail, "bint_free: active_count went negative - double-freed bigint?");
    // An unchanged count shows that the second release did not put the record on the free list
    // again; linked twice, it would be handed out for both new values below.
    EXPECT_EQ(BigintState().freeCount, freeCount);
    // The record comes back once: two new values are two records.
    bigint* b = Small(2);
    bigint* c = Small(3);
    EXPECT_NE(b, c);
    EXPECT_EQ(Take(b), "2");
    EXPECT_EQ(Take(c), "3");
    EndCleanly();
}

TEST_F(Bigint, MisuseIsReported) {
    struct Case {
        const char* message;
        void (*act)();
    };
    // The first case holds v twice when making it permanent, as bint_copy returns the same record
    // with one more reference. The last uses a released value; the record can still be inspected
    // because released records wait on the free list for reuse.
    const Case cases[] = {
        {"bint_permanent: refs was not 1",
         [] {
             bigint* v = Small(5);
             bint_copy(v);
             bint_permanent(v);
             bint_depermanent(v);
             bint_free(v);
         }},
        {"bint_depermanent: bigint was not permanent",
         [] {
             bigint* v = Small(5);
             bint_depermanent(v);
             bint_free(v);
         }},
        {"check: attempt to use a bigint not on the active list",
         [] {
             bigint* v = Small(5);
             bint_free(v);
             bint_free(bint_half(v));
         }},
    };
    for (const Case& c : cases) {
        c.act();
        auto error = TakeCryptoError();
        EXPECT_EQ(error.code, K7Q_ERR_DEVICE) << c.message;
        EXPECT_EQ(error.detail, c.message);
    }
}

}  // namespace
