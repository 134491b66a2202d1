/*
 * Does big-integer arithmetic on counted records that move between two linked lists, one for
 * values in use and one for records waiting to be used again. An operation checks its operands,
 * picks a record for the result, lets GMP compute, releases the operands and checks the result.
 * Failures are reported and mostly answered with the permanent zero, so a chain of calls can run
 * on to its end. Both lists, their counts and the three constants sit in one process-wide state,
 * which bint_initialize must set up before the first operation.
 */
#include "launcher/media/crypto/bigint.h"

#include <cstdarg>
#include <initializer_list>

#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"

namespace k7q {
namespace {

constexpr int32_t kCheckLevel = 3;

BigintLibraryState g_state{};

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ErrorRecordV(K7Q_DEVICE_CRYPTO, K7Q_ERR_DEVICE, kErrorPriority, format, args);
    va_end(args);
}

bool IsPermanent(const bigint* v) { return v->refs == kBigintPermanentRefs; }

// Compares addresses only and never reads through v; the cost grows with the number of values in
// use.
bool OnActiveList(const bigint* v) {
    for (const bigint* p = g_state.activeList; p; p = p->next)
        if (p == v) return true;
    return false;
}

// Walks the free list: each record there must have zero references, and the length must match
// freeCount.
void DoubleCheck() {
    int32_t length = 0;
    for (const bigint* p = g_state.freeList; p; p = p->next) {
        if (p->refs != 0) Report("double_check: found a non-zero ref on the free list");
        ++length;
    }
    if (length != g_state.freeCount)
        Report("double_check: free_count is %d but the free list has %d items", g_state.freeCount, length);
}

void TripleCheck() {
    int32_t length = 0;
    for (const bigint* p = g_state.activeList; p; p = p->next) {
        if (p->refs == 0) Report("triple_check: found a zero ref on the active list");
        ++length;
    }
    if (length != g_state.activeCount)
        Report("triple_check: active_count is %d but active_list has %d items", g_state.activeCount, length);
}

// Reports and returns; it never stops the operation. A record that was already released draws two
// messages, one for its zero count and one for not being on the active list. At level 3 every call
// walks both lists, so the cost rises with the number of records.
void Check(const bigint* v) {
    if (g_state.checkLevel < kCheckLevel) return;
    if (v && v->refs == 0) Report("check: zero refs in bigint");
    if (v && v->refs < 0) Report("check: negative refs in bigint");
    if (!v || !OnActiveList(v)) Report("check: attempt to use a bigint not on the active list");
    DoubleCheck();
    TripleCheck();
}

// A record with one reference on the active list; its value is whatever it held before,
// so every caller sets it. Null (after the message) when the heap is exhausted.
bigint* Alloc() {
    bigint* v = g_state.freeList;
    if (v) {
        g_state.freeList = v->next;
        --g_state.freeCount;
        if (v->refs != 0) Report("alloc: refs was not 0");
    } else {
        v = static_cast<bigint*>(OsMallocChecked(sizeof(bigint), false));
        if (!v) {
            Report("out of memory");
            return nullptr;
        }
        // Needed only for fresh heap memory. A record from the free list still has its initialised
        // number, and a second mpz_init would leak that storage.
        mpz_init(v->value);
    }
    v->refs = 1;
    v->next = g_state.activeList;
    g_state.activeList = v;
    ++g_state.activeCount;
    return v;
}

// Where an operation on a writes its result: a itself when it holds the only reference
// (copy on write otherwise).
bigint* Target(bigint* a) { return a->refs == 1 ? a : Alloc(); }

// What failed operations give: they must not divide by zero or use missing memory.
bigint* Zero() { return g_state.zero; }

bigint* Finish(bigint* result) {
    Check(result);
    return result;
}

using BinaryFn = void (*)(mpz_ptr, mpz_srcptr, mpz_srcptr);

// r = fn(a, b); both operands released.
bigint* Apply(bigint* a, bigint* b, BinaryFn fn) {
    // When a is reused, its reference becomes the caller's reference to the result, so only b is
    // released. With one value passed as both operands it holds two references: the result gets a
    // new record and the two releases below give the old one back.
    bigint* r = Target(a);
    if (r) fn(r->value, a->value, b->value);
    if (r != a) bint_free(a);
    bint_free(b);
    return r ? Finish(r) : Zero();
}

// Releases the operands that exist when one is missing (the caller then gives zero; the
// entry check has reported it).
bool AnyMissing(std::initializer_list<bigint*> operands) {
    bool missing = false;
    for (bigint* v : operands) missing |= !v;
    if (missing)
        for (bigint* v : operands)
            if (v) bint_free(v);
    return missing;
}

// The record stays on the active list and in activeCount; bint_terminate takes it off again.
bigint* MakePermanent(long number) {
    bigint* v = Alloc();
    if (!v) return nullptr;
    mpz_set_si(v->value, number);
    bint_permanent(v);
    return v;
}

void ReleaseList(bigint* list) {
    while (list) {
        // Saved first, because the record is gone after OsFree.
        bigint* next = list->next;
        mpz_clear(list->value);
        OsFree(list);
        list = next;
    }
}

// Frees the records of both lists whatever their counts, so pointers still held by callers are
// dead afterwards. The reset also puts the check level at 0, which silences Check until the next
// start.
void ReleaseStorage() {
    ReleaseList(g_state.activeList);
    ReleaseList(g_state.freeList);
    g_state = BigintLibraryState{};
}

}  // namespace

const BigintLibraryState& BigintState() { return g_state; }

void bint_initialize() {
    ReleaseStorage();  // a run that never terminated leaves nothing behind
    g_state.checkLevel = kCheckLevel;
    g_state.zero = MakePermanent(0);
    g_state.one = MakePermanent(1);
    g_state.minusOne = MakePermanent(-1);
}

void bint_terminate() {
    // The constants must lose their mark first, as bint_free ignores permanent values. Once they
    // are off the active list, whatever activeCount still shows was left by callers.
    for (bigint* v : {g_state.zero, g_state.one, g_state.minusOne}) {
        if (!v) continue;
        bint_depermanent(v);
        bint_free(v);
    }
    g_state.zero = g_state.one = g_state.minusOne = nullptr;
    if (g_state.activeCount != 0) Report("bint_terminate: there were %d un-freed bigints", g_state.activeCount);
    DoubleCheck();
    TripleCheck();
    ReleaseStorage();
}

// Hands back the same record with one more reference, not a second number. While the count is
// above 1, Target keeps operations from changing it in place.
bigint* bint_copy(bigint* value) {
    Check(value);
    if (value && !IsPermanent(value)) ++value->refs;
    return value;
}

void bint_free(bigint* value) {
    Check(value);
    if (!value || IsPermanent(value)) return;
    // A value released once too often is already on the free list: linking it in again
    // would hand one record out twice.
    if (!OnActiveList(value)) {
        Report("bint_free: active_count went negative - double-freed bigint?");
        return;
    }
    // Other holders remain, so the record stays on the active list.
    if (--value->refs > 0) return;
    // The link is the pointer that leads to the record, so the head and the middle of the list are
    // unlinked the same way. The search is sure to end because the record was found on the list
    // above.
    bigint** link = &g_state.activeList;
    while (*link != value) link = &(*link)->next;
    *link = value->next;
    value->refs = 0;
    value->next = g_state.freeList;
    g_state.freeList = value;
    --g_state.activeCount;
    ++g_state.freeCount;
    if (g_state.activeCount < 0) Report("bint_free: active_count went negative - double-freed bigint?");
}

void bint_permanent(bigint* value) {
    Check(value);
    if (!value) return;
    if (value->refs != 1) Report("bint_permanent: refs was not 1");
    value->refs = kBigintPermanentRefs;
}

void bint_depermanent(bigint* value) {
    Check(value);
    if (!value) return;
    if (!IsPermanent(value)) Report("bint_depermanent: bigint was not permanent");
    // One reference is left, so a single bint_free then releases the value.
    value->refs = 1;
}

bigint* bint_from_bytes(const uint8_t* bytes, int32_t length) {
    if (!bytes || length <= 0) return Zero();
    bigint* v = Alloc();
    if (!v) return Zero();
    // Most significant byte first, one byte per word, no unused bits: the bytes 01 02 give 258.
    mpz_import(v->value, static_cast<size_t>(length), 1, 1, 0, 0, bytes);
    return Finish(v);
}

int bint_compare(bigint* a, bigint* b) {
    Check(a);
    Check(b);
    if (AnyMissing({a, b})) return 0;
    int c = a == b ? 0 : mpz_cmp(a->value, b->value);
    bint_free(a);
    bint_free(b);
    // GMP promises only the sign of its comparison, so the value is folded to -1, 0 or 1.
    return (c > 0) - (c < 0);
}

bigint* bint_add(bigint* a, bigint* b) {
    Check(a);
    Check(b);
    return AnyMissing({a, b}) ? Zero() : Apply(a, b, mpz_add);
}

bigint* bint_subtract(bigint* a, bigint* b) {
    Check(a);
    Check(b);
    return AnyMissing({a, b}) ? Zero() : Apply(a, b, mpz_sub);
}

bigint* bint_multiply(bigint* a, bigint* b) {
    Check(a);
    Check(b);
    return AnyMissing({a, b}) ? Zero() : Apply(a, b, mpz_mul);
}

bigint* bint_int_divide(bigint* value, int64_t divisor) {
    Check(value);
    if (AnyMissing({value})) return Zero();
    if (divisor == 0) {
        Report("bint_int_divide: divide by zero");
        bint_free(value);
        return Zero();
    }
    bigint* r = Target(value);
    if (r) {
        // The magnitude of the most negative divisor still fits the unsigned word.
        uint64_t magnitude = divisor < 0 ? 0 - static_cast<uint64_t>(divisor) : static_cast<uint64_t>(divisor);
        // Divides by the magnitude and puts the sign back afterwards: 7 by -2 gives 3, then -3.
        mpz_tdiv_q_ui(r->value, value->value, magnitude);
        if (divisor < 0) mpz_neg(r->value, r->value);
    }
    if (r != value) bint_free(value);
    return r ? Finish(r) : Zero();
}

bigint* bint_divide(bigint* n, bigint* d) {
    Check(n);
    Check(d);
    if (AnyMissing({n, d})) return Zero();
    // Tested before Apply because GMP raises a fatal signal on division by zero.
    if (mpz_sgn(d->value) == 0) {
        Report("bint_divide: divide by zero");
        bint_free(n);
        bint_free(d);
        return Zero();
    }
    return Apply(n, d, mpz_tdiv_q);
}

bigint* bint_mod(bigint* n, bigint* m) {
    Check(n);
    Check(m);
    if (AnyMissing({n, m})) return Zero();
    if (mpz_sgn(m->value) <= 0) {
        Report("bint_mod: zero or negative modulus");
        bint_free(n);
        bint_free(m);
        return Zero();
    }
    // With a positive modulus the remainder is never negative: -7 modulo 3 gives 2.
    return Apply(n, m, mpz_mod);
}

bigint* bint_mod_power(bigint* base, bigint* exponent, bigint* modulus) {
    Check(base);
    Check(exponent);
    Check(modulus);
    if (AnyMissing({base, exponent, modulus})) return Zero();
    bigint* result = nullptr;
    // The exponent is judged before the modulus, so an exponent of 0 gives one even when the
    // modulus is 0 or 1.
    if (mpz_sgn(exponent->value) < 0) {
        Report("bint_mod_power: does not take negative exponents");
        result = Zero();
    } else if (mpz_sgn(exponent->value) == 0) {
        result = g_state.one;  // no reduction, whatever the modulus
    } else if (mpz_sgn(modulus->value) <= 0) {
        Report("bint_mod: zero or negative modulus");
        result = Zero();
    } else if ((result = Target(base))) {
        // GMP allows the result to share storage with the base, as it does when Target reuses the
        // record. For 3, 4 and 5 it computes 81 modulo 5, which is 1.
        mpz_powm(result->value, base->value, exponent->value, modulus->value);
    }
    if (result != base) bint_free(base);
    bint_free(exponent);
    bint_free(modulus);
    return result ? Finish(result) : Zero();
}

bigint* bint_half(bigint* value) {
    Check(value);
    if (AnyMissing({value})) return Zero();
    bigint* r = Target(value);
    // Shifts the magnitude and so rounds toward zero: -7 gives -3.
    if (r) mpz_tdiv_q_2exp(r->value, value->value, 1);
    if (r != value) bint_free(value);
    return r ? Finish(r) : Zero();
}

}  // namespace k7q
