// The device's error pair, random numbers, SHA-1 handles and start and stop. The handle
// table is static: at most four digests run at once and none is ever allocated.
#include "launcher/media/crypto/crypto_device.h"

#include <nettle/sha1.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"

namespace k7q {
namespace {

constexpr int32_t kPriorityNormal = 1;
constexpr int32_t kPriorityHigh = 2;

static_assert(SHA1_DIGEST_SIZE == K7Q_CRYPTO_SHA1_DIGEST_SIZE);

// The slot owns the digest's state for as long as inUse is 1.
struct Sha1Slot {
    uint8_t inUse;
    sha1_ctx context;  // its address is the handle
};

struct CryptoStatics {
    Sha1Slot slots[K7Q_CRYPTO_SHA1_HANDLE_COUNT];
    uint32_t startCounter;  // where the next slot search begins
};

CryptoStatics g_crypto;

// Compares the handle with the addresses of the table and never reads through it. The handle of a
// finished digest gives null until k7qCryptoSha1Init hands out the same slot again.
Sha1Slot* SlotOf(K7qCryptoSha1Handle handle) {
    for (Sha1Slot& slot : g_crypto.slots)
        if (handle == &slot.context && slot.inUse == 1) return &slot;
    return nullptr;
}

// Writes the digest when asked, then frees the slot with nothing of the message left in it.
void SlotFinish(Sha1Slot* slot, uint8_t* digest) {
    if (digest) sha1_digest(&slot->context, SHA1_DIGEST_SIZE, digest);
    slot->inUse = 0;
    explicit_bzero(&slot->context, sizeof(slot->context));
}

}  // namespace

int32_t k7qCryptoGetError() { return ErrorTake(K7Q_DEVICE_CRYPTO); }
const char* k7qCryptoGetErrorString() { return ErrorGetText(K7Q_DEVICE_CRYPTO); }

uint32_t k7qCryptoRand() {
    uint32_t value = 0;
    auto* bytes = reinterpret_cast<uint8_t*>(&value);
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues until all four are there.
    while (got < sizeof(value)) {
        ssize_t n = getrandom(bytes + got, sizeof(value) - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ErrorRecord(K7Q_DEVICE_CRYPTO, K7Q_ERR_DEVICE, kPriorityNormal, "getrandom failed (errno %d)",
                        n < 0 ? errno : 0);
            // 0 is also a possible random number; only the recorded error tells the two apart.
            return 0;
        }
        got += static_cast<size_t>(n);
    }
    return value;
}

K7qCryptoSha1Handle k7qCryptoSha1Init() {
    for (uint32_t i = 0; i < K7Q_CRYPTO_SHA1_HANDLE_COUNT; ++i) {
        // The search starts one slot further after each success. After five successful calls the
        // counter is 5, so with four slots the next search begins at slot 1 and wraps round to
        // slot 0.
        Sha1Slot& slot = g_crypto.slots[(g_crypto.startCounter + i) % K7Q_CRYPTO_SHA1_HANDLE_COUNT];
        if (slot.inUse != 0) continue;
        slot.inUse = 1;
        ++g_crypto.startCounter;
        sha1_init(&slot.context);
        return &slot.context;
    }
    ErrorRecord(K7Q_DEVICE_CRYPTO, K7Q_ERR_TOO_MANY, kPriorityHigh, "Too many k7qSHA1 handles");
    return nullptr;
}

int32_t k7qCryptoSha1Update(K7qCryptoSha1Handle handle, const void* data, uint32_t length) {
    // Empty input succeeds before the handle is looked up, so a bad handle is reported only when
    // there is data.
    if (!data || length == 0) return 0;
    Sha1Slot* slot = SlotOf(handle);
    if (!slot) {
        ErrorRecord(K7Q_DEVICE_CRYPTO, K7Q_ERR_PARAM, kPriorityHigh, "Invalid k7qSHA1 handle %p", handle);
        return 1;
    }
    sha1_update(&slot->context, length, static_cast<const uint8_t*>(data));
    return 0;
}

// The handle is used up by this call. With a null digest the result is dropped and the slot is
// still freed.
int32_t k7qCryptoSha1Final(K7qCryptoSha1Handle handle, uint8_t* digest) {
    Sha1Slot* slot = SlotOf(handle);
    if (!slot) {
        ErrorRecord(K7Q_DEVICE_CRYPTO, K7Q_ERR_PARAM, kPriorityHigh, "Invalid k7qSHA1 handle %p", handle);
        return 1;
    }
    SlotFinish(slot, digest);
    return 0;
}

// Borrows one of the shared slots for the length of the call, so it fails while all of them are
// taken. Null data or a length of 0 gives the digest of the empty message.
int32_t k7qCryptoSha1(const void* data, uint32_t length, uint8_t* digest) {
    if (!digest) {
        ErrorRecord(K7Q_DEVICE_CRYPTO, K7Q_ERR_PARAM, kPriorityNormal, "k7qCryptoSha1 hash %p",
                    static_cast<void*>(digest));
        return 1;
    }
    K7qCryptoSha1Handle handle = k7qCryptoSha1Init();
    if (!handle) {
        ErrorRecord(K7Q_DEVICE_CRYPTO, K7Q_ERR_DEVICE, kPriorityNormal, "k7qCryptoSha1Init failure");
        return 1;
    }
    // Cannot be null here, because k7qCryptoSha1Init has just marked this slot as used.
    Sha1Slot* slot = SlotOf(handle);
    if (data && length != 0) sha1_update(&slot->context, length, static_cast<const uint8_t*>(data));
    SlotFinish(slot, digest);
    return 0;
}

int CryptoStart() {
    StaticsZeroOnce(kStaticsCrypto, &g_crypto, sizeof(g_crypto));
    return 0;
}

// Wipes digests that were never finished, so their handles are refused from here on, and sets the
// search back to slot 0 before giving up the statics.
void CryptoStop() {
    for (Sha1Slot& slot : g_crypto.slots)
        if (slot.inUse) SlotFinish(&slot, nullptr);
    g_crypto.startCounter = 0;
    StaticsRelease(kStaticsCrypto, &g_crypto, sizeof(g_crypto));
}

}  // namespace k7q
