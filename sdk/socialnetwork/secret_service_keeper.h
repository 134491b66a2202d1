// The password vault's key in the desktop's Secret Service (libsecret), where one runs on the
// session bus: kept under the player's folder as the host names it, so that a copy of the
// folder (a backup, a synced folder) carries no key. Where none runs, the key file in the
// folder serves; a key file found while a service answers moves into the service (beside the
// key the service may already hold, so that what either sealed still opens), and the file
// goes. The service's answers are asked anew for each key, on the calling thread, never with a
// prompt: a service whose entry is locked is asked once a run, on a thread of its own, to
// unlock it, and until it has no key is made, so that none is ever made over the one it holds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "sdk/socialnetwork/password_vault.h"

namespace com::brightkeel::sdk::quillcrest {

class SecretServiceKeeper final : public PasswordVault::Keeper {
public:
    // fallback: the key file and the random source.
    explicit SecretServiceKeeper(PasswordVault::Keeper& fallback) : fallback_(fallback) {}
    ~SecretServiceKeeper() override;
    lang::DbyteArrayPtr readKeyFile() override;
    bool writeKeyFile(const lang::DbyteArrayPtr& bytes) override;
    bool randomBytes(uint8_t* out, size_t count) override { return fallback_.randomBytes(out, count); }

    // How the unlock request's thread tells that it is done.
    struct UnlockEnd {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
    };

private:
    // Starts the one unlock request of this run for the folder's entry, unless it was asked.
    void askToUnlock(const std::string& folder);
    // Dismisses the request and waits for its thread for at most `wait`.
    void endUnlock(std::chrono::milliseconds wait);

    PasswordVault::Keeper& fallback_;
    // What the service said at the last lookup: it answered (with the key or with none), or
    // it holds an entry it keeps locked.
    bool answered_ = false;
    bool locked_ = false;
    // The unlock request (a GThread and its GCancellable) and the folders it was made for.
    std::mutex unlockLock_;
    void* unlockThread_ = nullptr;
    void* unlockCancel_ = nullptr;
    std::shared_ptr<UnlockEnd> unlockEnd_;
    std::set<std::string> askedFolders_;
};

}  // namespace com::brightkeel::sdk::quillcrest
