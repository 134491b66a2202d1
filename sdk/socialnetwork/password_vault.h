// Secrets at rest (the account password, a social network's access token): enciphered
// (ChaCha20-Poly1305) under a random key of this installation, each bound to its use. The key
// lives in the desktop's Secret Service where one runs (secret_service_keeper.h), so that a
// copy of the player's folder gives nothing away; elsewhere in a file of its own in that
// folder, apart from the records that hold the sealed text, written whole through a
// temporary file and holding nothing but the key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"

namespace com::brightkeel::sdk::quillcrest {

namespace lang = qmt::lang;

class PasswordVault {
public:
    static constexpr int kKeyBytes = 32;
    static constexpr const char16_t* kKeyFileName = u"qcvault.key";

    // Where the key is kept and where fresh random bytes come from.
    class Keeper {
    public:
        virtual ~Keeper() = default;
        // The key file's bytes (keyFileBytes), or several such records one after another,
        // the one that seals first; null when there is none or it cannot be read.
        virtual lang::DbyteArrayPtr readKeyFile() = 0;
        // Replaces the whole file; false when it could not be written.
        virtual bool writeKeyFile(const lang::DbyteArrayPtr& bytes) = 0;
        // False when the system gives no random bytes.
        virtual bool randomBytes(uint8_t* out, size_t count) = 0;
    };

    // What a sealed text stands for: it opens as nothing else.
    enum class Use { kAccountPassword, kNetworkToken };

    // Null when no key can be had (nothing is then kept) or for a null secret.
    static lang::DStringPtr seal(const lang::DStringPtr& secret, Use use = Use::kAccountPassword);
    // The secret, or null when the text is no sealed text or does not open under this
    // installation's key for that use (another installation's, damaged, or the key is gone).
    static lang::DStringPtr unseal(const lang::DStringPtr& sealed, Use use = Use::kAccountPassword);
    // Tells sealed texts from the plain passwords older records hold.
    static bool isSealed(const lang::DStringPtr& text);

    // The Secret Service, else the key file in the player's folder, and the system's random
    // source, unless a test set another keeper; null restores them.
    static void setKeeper(Keeper* keeper);
    static Keeper& keeper();
    // The key file's bytes for a key: a mark, then the key.
    static lang::DbyteArrayPtr keyFileBytes(const uint8_t* key);
};

}  // namespace com::brightkeel::sdk::quillcrest
