// The sealing key of the player-service vault in memory, so that sealed secrets open across
// a test's restarts without a key file; random bytes from the system.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "sdk/socialnetwork/password_vault.h"

namespace sntest {

class MemoryKeeper final : public com::brightkeel::sdk::quillcrest::PasswordVault::Keeper {
public:
    qmt::lang::DbyteArrayPtr readKeyFile() override {
        if (!present) return nullptr;
        const auto* bytes = reinterpret_cast<const signed char*>(file.data());
        return qmt::lang::DbyteArrayPtr(new qmt::lang::DbyteArray(int(file.size()), bytes));
    }
    bool writeKeyFile(const qmt::lang::DbyteArrayPtr& bytes) override {
        file.assign(reinterpret_cast<const char*>(bytes->data()), size_t(bytes->length()));
        present = true;
        ++writes;
        return true;
    }
    bool randomBytes(uint8_t* out, size_t count) override {
        std::random_device source;
        for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(source());
        return true;
    }
    std::string file;
    bool present = false;
    int writes = 0;
};

}  // namespace sntest
