#include "sdk/socialnetwork/secret_service_keeper.h"

#include <libsecret/secret.h>

#include <memory>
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

bool sameBytes(const lang::DbyteArrayPtr& a, const lang::DbyteArrayPtr& b) {
    return a && b && a->length() == b->length() &&
           std::char_traits<char>::compare(reinterpret_cast<const char*>(a->data()),
                                           reinterpret_cast<const char*>(b->data()), size_t(a->length())) == 0;
}

// Whether the records of `keys` (the key file's records one after another) hold `record`.
bool holdsRecord(const lang::DbyteArrayPtr& keys, const lang::DbyteArrayPtr& record) {
    if (!keys || !record || record->length() == 0) return false;
    const int n = record->length();
    for (int at = 0; at + n <= keys->length(); at += n)
        if (std::char_traits<char>::compare(reinterpret_cast<const char*>(keys->data()) + at,
                                            reinterpret_cast<const char*>(record->data()), size_t(n)) == 0)
            return true;
    return false;
}

lang::DbyteArrayPtr joined(const lang::DbyteArrayPtr& a, const lang::DbyteArrayPtr& b) {
    lang::DbyteArrayPtr both(new lang::DbyteArray(a->length() + b->length()));
    std::char_traits<char>::copy(reinterpret_cast<char*>(both->data()), reinterpret_cast<const char*>(a->data()),
                                 size_t(a->length()));
    std::char_traits<char>::copy(reinterpret_cast<char*>(both->data()) + a->length(),
                                 reinterpret_cast<const char*>(b->data()), size_t(b->length()));
    return both;
}

// The service, connected once and kept; null when no bus or service answers. A connection that
// failed is dropped, so that the next ask connects afresh: a service that went away may come
// back.
SecretService* connectedService() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (error) g_error_free(error);
    if (!service) secret_service_disconnect();
    return service;
}

enum class Lookup { kFound, kNone, kLocked, kNoService };

// The service's entry for the folder, asked without a prompt: a locked entry is reported, not
// unlocked. With kLocked, *locked (when given) holds the locked entries.
// The entries of the folder, or false when the service did not answer. A connection kept from
// a service that went away fails once: it is dropped and the question asked again on a new one.
bool searchEntries(const std::string& folder, GList** items) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        SecretService* service = connectedService();
        if (!service) return false;
        GHashTable* attributes = secret_attributes_build(vaultSchema(), "folder", folder.c_str(), nullptr);
        GError* error = nullptr;
        *items = secret_service_search_sync(
            service, vaultSchema(), attributes,
            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr, &error);
        g_hash_table_unref(attributes);
        g_object_unref(service);
        if (!error) return true;
        g_error_free(error);
        g_list_free_full(*items, g_object_unref);
        *items = nullptr;
        secret_service_disconnect();
    }
    return false;
}

Lookup lookUp(const std::string& folder, lang::DbyteArrayPtr* bytes, GList** locked = nullptr) {
    if (folder.empty() || !sessionBusThere()) return Lookup::kNoService;
    GList* items = nullptr;
    if (!searchEntries(folder, &items)) return Lookup::kNoService;
    Lookup found = Lookup::kNone;
    for (GList* i = items; i && found != Lookup::kFound; i = i->next) {
        auto* item = static_cast<SecretItem*>(i->data);
        if (secret_item_get_locked(item)) {
            found = Lookup::kLocked;
            continue;
        }
        if (SecretValue* value = secret_item_get_secret(item)) {
            if (const gchar* text = secret_value_get_text(value)) {
                *bytes = bytesOf(text);
                found = Lookup::kFound;
            }
            secret_value_unref(value);
        }
    }
    if (found == Lookup::kLocked && locked) {
        for (GList* i = items; i; i = i->next) *locked = g_list_append(*locked, g_object_ref(i->data));
    }
    g_list_free_full(items, g_object_unref);
    return found;
}

// Stores the folder's entry, never with a prompt: a default collection that is missing or
// locked takes nothing.
bool store(const std::string& folder, const lang::DbyteArrayPtr& bytes) {
    SecretService* service = connectedService();
    if (!service) return false;
    GError* error = nullptr;
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    const bool open = collection && !secret_collection_get_locked(collection);
    if (error) g_error_free(error);
    if (collection) g_object_unref(collection);
    gboolean stored = false;
    if (open) {
        std::string text = hexOf(bytes);
        error = nullptr;
        stored = secret_password_store_sync(vaultSchema(), SECRET_COLLECTION_DEFAULT, "WyMR account key", text.c_str(),
                                            nullptr, &error, "folder", folder.c_str(), nullptr);
        explicit_bzero(text.data(), text.size());
        if (error) g_error_free(error);
    }
    g_object_unref(service);
    return stored;
}

// Stores the records and reads them back: true only when the service holds them as given.
bool storeChecked(const std::string& folder, const lang::DbyteArrayPtr& bytes) {
    lang::DbyteArrayPtr again;
    return store(folder, bytes) && lookUp(folder, &again) == Lookup::kFound && sameBytes(again, bytes);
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

// The unlock request's thread: the service's prompt may wait for the player as long as it
// likes, here and not in the game's frame.
struct UnlockRequest {
    GList* items;
    GCancellable* cancel;
    std::shared_ptr<SecretServiceKeeper::UnlockEnd> end;
};

gpointer runUnlock(gpointer data) {
    auto* request = static_cast<UnlockRequest*>(data);
    GError* error = nullptr;
    if (SecretService* service = connectedService()) {
        secret_service_unlock_sync(service, request->items, request->cancel, nullptr, &error);
        g_object_unref(service);
    }
    if (error) g_error_free(error);
    g_list_free_full(request->items, g_object_unref);
    g_object_unref(request->cancel);
    const std::shared_ptr<SecretServiceKeeper::UnlockEnd> end = std::move(request->end);
    delete request;
    std::lock_guard<std::mutex> hold(end->lock);
    end->done = true;
    end->ended.notify_all();
    return nullptr;
}

}  // namespace

void SecretServiceKeeper::endUnlock(std::chrono::milliseconds wait) {
    if (!unlockThread_) return;
    auto* thread = static_cast<GThread*>(unlockThread_);
    auto* cancel = static_cast<GCancellable*>(unlockCancel_);
    // A prompt still up is dismissed. Some services never finish a request whose prompt came
    // to nothing: such a thread is left to wait where it is, outside anything that ends.
    g_cancellable_cancel(cancel);
    bool done;
    {
        std::unique_lock<std::mutex> hold(unlockEnd_->lock);
        done = unlockEnd_->ended.wait_for(hold, wait, [this] { return unlockEnd_->done; });
    }
    if (done) g_thread_join(thread);
    else g_thread_unref(thread);
    g_object_unref(cancel);
    unlockThread_ = unlockCancel_ = nullptr;
    unlockEnd_.reset();
}

SecretServiceKeeper::~SecretServiceKeeper() {
    std::lock_guard<std::mutex> hold(unlockLock_);
    endUnlock(std::chrono::milliseconds(1000));
}

void SecretServiceKeeper::askToUnlock(const std::string& folder) {
    std::lock_guard<std::mutex> hold(unlockLock_);
    if (!askedFolders_.insert(folder).second) return;
    GList* locked = nullptr;
    lang::DbyteArrayPtr unused;
    if (lookUp(folder, &unused, &locked) != Lookup::kLocked || !locked) {
        g_list_free_full(locked, g_object_unref);
        return;
    }
    // One request at a time: the one before (another folder's) has had its answer by now.
    endUnlock(std::chrono::milliseconds(0));
    GCancellable* cancel = g_cancellable_new();
    unlockCancel_ = cancel;
    unlockEnd_ = std::make_shared<UnlockEnd>();
    unlockThread_ = g_thread_new("vault unlock", runUnlock,
                                 new UnlockRequest{locked, G_CANCELLABLE(g_object_ref(cancel)), unlockEnd_});
}

lang::DbyteArrayPtr SecretServiceKeeper::readKeyFile() {
    const std::string folder = keyFolder();
    lang::DbyteArrayPtr bytes;
    const Lookup found = lookUp(folder, &bytes);
    answered_ = found == Lookup::kFound || found == Lookup::kNone;
    locked_ = found == Lookup::kLocked;
    // A key file left from a run without the service still opens what it sealed.
    const lang::DbyteArrayPtr file = fallback_.readKeyFile();
    if (found == Lookup::kLocked) askToUnlock(folder);
    if (found != Lookup::kFound && found != Lookup::kNone) return file;
    if (!file) return bytes;
    // The file's key moves into the service, after the key the service held (which seals
    // from now on); the file goes once the service holds both.
    if (holdsRecord(bytes, file)) {
        dropKeyFile();
        return bytes;
    }
    const lang::DbyteArrayPtr both = bytes ? joined(bytes, file) : file;
    if (storeChecked(folder, both)) dropKeyFile();
    return both;
}

bool SecretServiceKeeper::writeKeyFile(const lang::DbyteArrayPtr& bytes) {
    // A service that keeps its entry locked may hold the key that opens what was sealed
    // before: no other key is made until it has answered.
    if (locked_) return false;
    // Only where the service said it holds no key: one it could not answer for may still hold
    // the key that opens what was sealed before.
    if (answered_) {
        const std::string folder = keyFolder();
        if (!folder.empty() && storeChecked(folder, bytes)) {
            dropKeyFile();
            return true;
        }
    }
    return fallback_.writeKeyFile(bytes);
}

}  // namespace com::brightkeel::sdk::quillcrest
