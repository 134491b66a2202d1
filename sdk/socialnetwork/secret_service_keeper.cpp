#include "sdk/socialnetwork/secret_service_keeper.h"

#include <libsecret/secret.h>

#include <string>

#include "api/k7q_file.h"
#include "engine/core/api.h"
#include "framework/ostrel/src/common/io/file.h"

namespace com::brightkeel::sdk::quillcrest {

namespace {

const SecretSchema* vaultSchema() {
    static const SecretSchema schema = {"com.brightkeel.quillcrest.VaultKey",
                                        SECRET_SCHEMA_NONE,
                                        {{"folder", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// A session bus to ask: named by the environment, or the user's own at its usual place. Never
// one started for the asking (D-Bus's X11 autolaunch).
bool sessionBusThere() {
    if (const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS"); address && address[0]) return true;
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime || !runtime[0]) return false;
    const std::string bus = std::string(runtime) + "/bus";
    return g_file_test(bus.c_str(), G_FILE_TEST_EXISTS);
}

// The key file's place as the host names it, whether or not the file is there yet: the
// installation the key belongs to. A drive's own folder is asked for as "name://".
std::string keyFolder() {
    const lang::DStringPtr folder = qmt::io::appResPath();
    if (!folder) return "";
    const lang::DbyteArrayPtr bytes = folder->getBytesUTF8(false);
    std::string path(reinterpret_cast<const char*>(bytes->data()), size_t(bytes->length()));
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (!path.empty() && path.back() == ':') path += "//";
    char host[1024] = {};
    if (!zu::api::k7qFileGetFileString(path.c_str(), K7Q_FILE_PROP_HOST_PATH, host, int32_t(sizeof host))) return "";
    host[sizeof host - 1] = '\0';
    std::string place = host;
    if (place.empty() || place.back() != '/') place += '/';
    for (const char16_t* c = PasswordVault::kKeyFileName; *c; ++c) place += static_cast<char>(*c);
    return place;
}

constexpr char kHex[] = "0123456789abcdef";

std::string hexOf(const lang::DbyteArrayPtr& bytes) {
    std::string text;
    // Made once at its full size: no copy of the key is left behind in a freed block.
    text.reserve(2 * size_t(bytes->length()));
    for (int i = 0; i < bytes->length(); ++i) {
        const auto b = static_cast<uint8_t>(bytes->data()[i]);
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

int digitOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

lang::DbyteArrayPtr bytesOf(const char* text) {
    const size_t n = std::char_traits<char>::length(text);
    if (n % 2 != 0) return nullptr;
    lang::DbyteArrayPtr bytes(new lang::DbyteArray(static_cast<int>(n / 2)));
    for (size_t i = 0; i < n / 2; ++i) {
        const int high = digitOf(text[2 * i]), low = digitOf(text[2 * i + 1]);
        if (high < 0 || low < 0) return nullptr;
        bytes->data()[i] = static_cast<signed char>(high << 4 | low);
    }
    return bytes;
}

enum class Lookup { kFound, kNone, kNoService };

Lookup lookUp(const std::string& folder, lang::DbyteArrayPtr* bytes) {
    if (folder.empty() || !sessionBusThere()) return Lookup::kNoService;
    GError* error = nullptr;
    gchar* text = secret_password_lookup_sync(vaultSchema(), nullptr, &error, "folder", folder.c_str(), nullptr);
    if (error) {
        g_error_free(error);
        // The next ask connects afresh: a service that went away may come back.
        secret_service_disconnect();
        return Lookup::kNoService;
    }
    if (!text) return Lookup::kNone;
    *bytes = bytesOf(text);
    secret_password_free(text);
    return Lookup::kFound;
}

bool store(const std::string& folder, const lang::DbyteArrayPtr& bytes) {
    std::string text = hexOf(bytes);
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(vaultSchema(), SECRET_COLLECTION_DEFAULT, "WyMR account key",
                                                       text.c_str(), nullptr, &error, "folder", folder.c_str(), nullptr);
    explicit_bzero(text.data(), text.size());
    if (error) g_error_free(error);
    return stored;
}

// The key file goes once the service holds its key.
void dropKeyFile() {
    try {
        const qmt::io::DFilePtr file = qmt::io::DFile::forPath(lang::DStringPtr(PasswordVault::kKeyFileName));
        file->recoverReplaced();
        if (file->exists()) file->remove();
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
}

}  // namespace

lang::DbyteArrayPtr SecretServiceKeeper::readKeyFile() {
    const std::string folder = keyFolder();
    lang::DbyteArrayPtr bytes;
    const Lookup found = lookUp(folder, &bytes);
    answered_ = found != Lookup::kNoService;
    if (found == Lookup::kFound) return bytes;
    bytes = fallback_.readKeyFile();
    // A key kept in the file before a service ran moves into it.
    if (found == Lookup::kNone && bytes && store(folder, bytes)) {
        lang::DbyteArrayPtr again;
        if (lookUp(folder, &again) == Lookup::kFound && again && again->length() == bytes->length() &&
            std::char_traits<char>::compare(reinterpret_cast<const char*>(again->data()),
                                            reinterpret_cast<const char*>(bytes->data()), size_t(bytes->length())) == 0)
            dropKeyFile();
    }
    return bytes;
}

bool SecretServiceKeeper::writeKeyFile(const lang::DbyteArrayPtr& bytes) {
    // Only where the service said it holds no key: one it could not answer for may still hold
    // the key that opens what was sealed before.
    if (answered_) {
        const std::string folder = keyFolder();
        if (!folder.empty() && store(folder, bytes)) {
            dropKeyFile();
            return true;
        }
    }
    return fallback_.writeKeyFile(bytes);
}

}  // namespace com::brightkeel::sdk::quillcrest
