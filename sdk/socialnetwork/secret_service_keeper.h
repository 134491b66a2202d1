// The password vault's key in the desktop's Secret Service (libsecret), where one runs on the
// session bus: kept under the player's folder as the host names it, so that a copy of the
// folder (a backup, a synced folder) carries no key. Where none runs, the key file in the
// folder serves. A key file found while a service answers moves into the service, and the
// file goes. The service's answers are asked anew for each key, on the calling thread.
#pragma once

#include "sdk/socialnetwork/password_vault.h"

namespace com::brightkeel::sdk::quillcrest {

class SecretServiceKeeper final : public PasswordVault::Keeper {
public:
    // fallback: the key file and the random source.
    explicit SecretServiceKeeper(PasswordVault::Keeper& fallback) : fallback_(fallback) {}
    lang::DbyteArrayPtr readKeyFile() override;
    bool writeKeyFile(const lang::DbyteArrayPtr& bytes) override;
    bool randomBytes(uint8_t* out, size_t count) override { return fallback_.randomBytes(out, count); }

private:
    PasswordVault::Keeper& fallback_;
    // The service answered the last lookup (with the key or with none).
    bool answered_ = false;
};

}  // namespace com::brightkeel::sdk::quillcrest
