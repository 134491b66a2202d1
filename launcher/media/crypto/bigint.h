// Reference-counted signed big integers for the crypto device's signature checks, with
// their active and free lists and the consistency checks that catch ownership mistakes.
// Calls GMP for the arithmetic, the OS heap for records and the error area (every message
// is error 6 of the crypto device, and the operation goes on).
//
// Ownership: every operation takes over one reference to each value it is given and
// returns a value that carries one reference for the caller; pass bint_copy of a value
// that is needed again. Permanent values (zero, one, minus one) are never counted,
// changed or released. One run (bint_initialize ... bint_terminate) at a time, on one
// thread: the state is process-wide and unlocked.
#pragma once

#include <gmp.h>

#include <cstdint>

namespace k7q {

struct bigint {
    int32_t refs;       // kBigintPermanentRefs marks a permanent value
    bigint* next;       // link in the active or the free list
    mpz_t value;        // kept (with its storage) while the record waits on the free list
};

constexpr int32_t kBigintPermanentRefs = 123456789;

// Starts a run: empty lists, check level 3, the permanent zero, one and minus one.
void bint_initialize();
// Ends the run: releases the permanent values, reports values still alive, frees every
// record of both lists.
void bint_terminate();

bigint* bint_copy(bigint* value);
void bint_free(bigint* value);
void bint_permanent(bigint* value);
void bint_depermanent(bigint* value);

// The unsigned big-endian number the bytes spell; a length of 0 or less (or no bytes) is
// the permanent zero.
bigint* bint_from_bytes(const uint8_t* bytes, int32_t length);
// -1, 0 or +1 for a < b, a = b, a > b.
int bint_compare(bigint* a, bigint* b);
bigint* bint_add(bigint* a, bigint* b);
bigint* bint_subtract(bigint* a, bigint* b);
bigint* bint_multiply(bigint* a, bigint* b);
// Quotients truncate toward zero. Division by zero reports and gives zero.
bigint* bint_int_divide(bigint* value, int64_t divisor);
bigint* bint_divide(bigint* n, bigint* d);
// The remainder in [0, m); a modulus not above zero reports and gives zero.
bigint* bint_mod(bigint* n, bigint* m);
// base^exponent reduced by the modulus; an exponent of 0 gives one. A negative exponent,
// or a modulus not above zero, reports and gives zero.
bigint* bint_mod_power(bigint* base, bigint* exponent, bigint* modulus);
// The magnitude halved (rounded down), same sign.
bigint* bint_half(bigint* value);

// The run's bookkeeping, for inspection.
struct BigintLibraryState {
    bigint* activeList;
    int32_t activeCount;
    bigint* freeList;
    int32_t freeCount;
    int32_t checkLevel;
    bigint* zero;
    bigint* one;
    bigint* minusOne;
};
const BigintLibraryState& BigintState();

// +1 or -1; zero has +1.
inline int bint_sign(const bigint* value) { return mpz_sgn(value->value) < 0 ? -1 : 1; }

}  // namespace k7q
