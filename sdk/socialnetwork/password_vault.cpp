#include "sdk/socialnetwork/password_vault.h"
#include "sdk/socialnetwork/secret_service_keeper.h"

#include <nettle/chacha-poly1305.h>
#include <nettle/memops.h>

#include <cstring>
#include <string>

#include "engine/core/api.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/io/file.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;

namespace {

constexpr char kKeyFileMark[4] = {'Q', 'C', 'K', '1'};
constexpr int kKeyFileBytes = static_cast<int>(sizeof kKeyFileMark) + PasswordVault::kKeyBytes;
constexpr const char16_t* kSealedMark = u"qcv1:";
constexpr int kSealedMarkLength = 5;
// Binds a sealed text to its use: it opens as nothing else.
const char* useText(PasswordVault::Use use) {
    return use == PasswordVault::Use::kNetworkToken ? "social network access token" : "quillcrest account password";
}

// Keys and plain texts do not outlive their use. An empty array has no storage.
void wipe(void* bytes, size_t count) {
    if (bytes && count > 0) explicit_bzero(bytes, count);
}
struct Wiped {
    uint8_t* bytes;
    size_t count;
    ~Wiped() { wipe(bytes, count); }
};

bool vaultFrameworkFault(const lang::DExceptionBase& e) { return e.isFramework(); }

// The key file in the player's folder; random bytes from the system's source.
class FileKeeper final : public PasswordVault::Keeper {
public:
    lang::DbyteArrayPtr readKeyFile() override {
        try {
            const qmt::io::DFilePtr file = qmt::io::DFile::forPath(DStringPtr(PasswordVault::kKeyFileName));
            file->recoverReplaced();
            if (!file->exists()) return nullptr;
            const qmt::io::DFileInputStreamPtr in =
                qmt::io::DFileInputStream::open(DStringPtr(PasswordVault::kKeyFileName), false, true);
            // A file of another size is no key file: it is never read whole.
            const int32_t size = in->available();
            lang::DbyteArrayPtr bytes;
            if (size == kKeyFileBytes) {
                bytes = new lang::DbyteArray(size);
                if (in->read(bytes, 0, size) != size) bytes = nullptr;
            }
            in->close();
            return bytes;
        } catch (const lang::DExceptionBase& e) {
            if (!vaultFrameworkFault(e)) throw;
            return nullptr;
        }
    }

    bool writeKeyFile(const lang::DbyteArrayPtr& bytes) override {
        // Never a moment without the key: passwords sealed under it would no longer open.
        try {
            return qmt::io::DFile::forPath(DStringPtr(PasswordVault::kKeyFileName))->replaceWith(bytes);
        } catch (const lang::DExceptionBase& e) {
            if (!vaultFrameworkFault(e)) throw;
            return false;
        }
    }

    bool randomBytes(uint8_t* out, size_t count) override {
        zu::api::k7qCryptoGetError();
        for (size_t at = 0; at < count; at += 4) {
            const uint32_t word = zu::api::k7qCryptoRand();
            std::memcpy(out + at, &word, count - at < 4 ? count - at : 4);
        }
        return zu::api::k7qCryptoGetError() == 0;
    }
};

PasswordVault::Keeper* g_vaultKeeper = nullptr;

bool usableKey(const uint8_t* key) {
    // A source that answers nothing but zeros gives no key.
    for (int i = 0; i < PasswordVault::kKeyBytes; ++i)
        if (key[i] != 0) return true;
    return false;
}

// The keys a keeper holds: one record (the mark, then the key) after another, the one that
// seals first. A service may hold several: a key made while it could not be asked joins the
// one it held, so that what each sealed still opens.
constexpr int kMostKeys = 16;
struct Keys {
    uint8_t key[kMostKeys][PasswordVault::kKeyBytes];
    int count = 0;
    ~Keys() { wipe(key, sizeof key); }
};

bool keysFromRecords(const lang::DbyteArrayPtr& bytes, Keys& keys) {
    keys.count = 0;
    if (!bytes || bytes->length() == 0 || bytes->length() % kKeyFileBytes != 0 ||
        bytes->length() / kKeyFileBytes > kMostKeys)
        return false;
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes->data());
    for (int at = 0; at < bytes->length(); at += kKeyFileBytes) {
        if (std::memcmp(raw + at, kKeyFileMark, sizeof kKeyFileMark) != 0) continue;
        std::memcpy(keys.key[keys.count], raw + at + sizeof kKeyFileMark, PasswordVault::kKeyBytes);
        if (usableKey(keys.key[keys.count])) ++keys.count;
    }
    return keys.count > 0;
}

// The installation's keys; with `create`, a first one is made and kept. Only a key read
// back from its keeper is used, so nothing is sealed under a key that is not kept.
bool installationKeys(Keys& keys, bool create) {
    PasswordVault::Keeper& keeper = PasswordVault::keeper();
    if (keysFromRecords(keeper.readKeyFile(), keys)) return true;
    if (!create) return false;
    uint8_t fresh[PasswordVault::kKeyBytes];
    const Wiped wipeFresh{fresh, sizeof fresh};
    if (!keeper.randomBytes(fresh, sizeof fresh) || !usableKey(fresh)) return false;
    if (!keeper.writeKeyFile(PasswordVault::keyFileBytes(fresh))) return false;
    return keysFromRecords(keeper.readKeyFile(), keys);
}

void startCipher(chacha_poly1305_ctx* cipher, const uint8_t* key, const uint8_t* nonce, PasswordVault::Use use) {
    const char* bound = useText(use);
    chacha_poly1305_set_key(cipher, key);
    chacha_poly1305_set_nonce(cipher, nonce);
    chacha_poly1305_update(cipher, std::strlen(bound), reinterpret_cast<const uint8_t*>(bound));
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

}  // namespace

void PasswordVault::setKeeper(Keeper* k) { g_vaultKeeper = k; }

PasswordVault::Keeper& PasswordVault::keeper() {
    static FileKeeper file;
    static SecretServiceKeeper service(file);
    return g_vaultKeeper ? *g_vaultKeeper : service;
}

lang::DbyteArrayPtr PasswordVault::keyFileBytes(const uint8_t* key) {
    lang::DbyteArrayPtr bytes(new lang::DbyteArray(kKeyFileBytes));
    auto* raw = reinterpret_cast<uint8_t*>(bytes->data());
    std::memcpy(raw, kKeyFileMark, sizeof kKeyFileMark);
    std::memcpy(raw + sizeof kKeyFileMark, key, kKeyBytes);
    return bytes;
}

bool PasswordVault::isSealed(const DStringPtr& text) { return text && text->startsWith(DStringPtr(kSealedMark)); }

DStringPtr PasswordVault::seal(const DStringPtr& password, Use use) {
    if (!password) return nullptr;
    Keys keys;
    if (!installationKeys(keys, true)) return nullptr;
    const uint8_t* key = keys.key[0];
    const lang::DbyteArrayPtr plain = password->getBytesUTF8(false);
    const size_t n = static_cast<size_t>(plain->length());
    // nonce, tag, ciphertext
    lang::DbyteArrayPtr sealed(new lang::DbyteArray(static_cast<int>(CHACHA_POLY1305_NONCE_SIZE +
                                                                     CHACHA_POLY1305_DIGEST_SIZE + n)));
    auto* out = reinterpret_cast<uint8_t*>(sealed->data());
    uint8_t* nonce = out;
    uint8_t* tag = out + CHACHA_POLY1305_NONCE_SIZE;
    if (!keeper().randomBytes(nonce, CHACHA_POLY1305_NONCE_SIZE)) return nullptr;
    chacha_poly1305_ctx cipher;
    const Wiped wipeCipher{reinterpret_cast<uint8_t*>(&cipher), sizeof cipher};
    startCipher(&cipher, key, nonce, use);
    chacha_poly1305_encrypt(&cipher, n, tag + CHACHA_POLY1305_DIGEST_SIZE,
                            reinterpret_cast<const uint8_t*>(plain->data()));
    chacha_poly1305_digest(&cipher, CHACHA_POLY1305_DIGEST_SIZE, tag);
    wipe(plain->data(), n);
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    std::u16string text(kSealedMark);
    for (int i = 0; i < sealed->length(); ++i) {
        text += kHex[out[i] >> 4];
        text += kHex[out[i] & 15];
    }
    return DStringPtr(new lang::DString(text.data(), static_cast<int>(text.size())));
}

DStringPtr PasswordVault::unseal(const DStringPtr& sealedText, Use use) {
    if (!isSealed(sealedText)) return nullptr;
    const int digits = sealedText->length() - kSealedMarkLength;
    constexpr int kLeast = 2 * (CHACHA_POLY1305_NONCE_SIZE + CHACHA_POLY1305_DIGEST_SIZE);
    if (digits < kLeast || digits % 2 != 0) return nullptr;
    lang::DbyteArrayPtr sealed(new lang::DbyteArray(digits / 2));
    auto* in = reinterpret_cast<uint8_t*>(sealed->data());
    for (int i = 0; i < digits / 2; ++i) {
        const int high = hexDigit(sealedText->charAt(kSealedMarkLength + 2 * i));
        const int low = hexDigit(sealedText->charAt(kSealedMarkLength + 2 * i + 1));
        if (high < 0 || low < 0) return nullptr;
        in[i] = static_cast<uint8_t>(high << 4 | low);
    }
    Keys keys;
    if (!installationKeys(keys, false)) return nullptr;
    const uint8_t* nonce = in;
    const uint8_t* tag = in + CHACHA_POLY1305_NONCE_SIZE;
    const size_t n = static_cast<size_t>(sealed->length()) - CHACHA_POLY1305_NONCE_SIZE - CHACHA_POLY1305_DIGEST_SIZE;
    lang::DbyteArrayPtr plain(new lang::DbyteArray(static_cast<int>(n)));
    auto* text = reinterpret_cast<uint8_t*>(plain->data());
    chacha_poly1305_ctx cipher;
    const Wiped wipeCipher{reinterpret_cast<uint8_t*>(&cipher), sizeof cipher};
    // The text opens under the key that sealed it, whichever of the installation's that is.
    bool opened = false;
    for (int k = 0; k < keys.count && !opened; ++k) {
        startCipher(&cipher, keys.key[k], nonce, use);
        chacha_poly1305_decrypt(&cipher, n, text, tag + CHACHA_POLY1305_DIGEST_SIZE);
        uint8_t expected[CHACHA_POLY1305_DIGEST_SIZE];
        chacha_poly1305_digest(&cipher, sizeof expected, expected);
        opened = nettle_memeql_sec(expected, tag, sizeof expected);
    }
    if (!opened) {
        wipe(text, n);
        return nullptr;
    }
    try {
        const DStringPtr password = lang::DString::fromUTF8(plain);
        wipe(text, n);
        return password;
    } catch (const lang::DExceptionBase& e) {
        if (!vaultFrameworkFault(e)) throw;
        wipe(text, n);
        return nullptr;
    }
}

}  // namespace com::brightkeel::sdk::quillcrest
