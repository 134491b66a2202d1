// The device-information extension: fixed answers for what a desktop does not have, and
// the device id, the system name and the application-data folder computed here.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/k7q_device.h"
#include "extensions/common/ext_module.h"

namespace k8q {
namespace {

// Copies the first min(length, size) bytes of an answer of `size` bytes.
void CopyPrefix(char* buffer, int32_t length, const char* text, size_t size) {
    if (!buffer || length <= 0) return;
    std::memcpy(buffer, text, static_cast<size_t>(length) < size ? static_cast<size_t>(length) : size);
}

int32_t GetScreenRealWidth() { return -1; }
int32_t GetScreenRealHeight() { return -1; }
int32_t GetSdCardPath(char*, int32_t) { return 0; }
int64_t GetDeviceCrc() { return 0; }

// The user's security id as the Unix user maps to one (the "Unix User" authority).
std::string DeviceId() {
    api::k7qDebugTraceLine("getTokenUserSid...");
    return "WIN-S-1-22-1-" + std::to_string(static_cast<unsigned long>(getuid()));
}

int32_t GetDeviceId(char* buffer, int32_t length) {
    const std::string id = DeviceId();
    CopyPrefix(buffer, length, id.c_str(), id.size() + 1);
    return static_cast<int32_t>(id.size() + 1);
}

int32_t GetOperatorCode(char* buffer, int32_t length) {
    static constexpr char kCode[] = "25501";
    CopyPrefix(buffer, length, kCode, 5);
    return 5;
}

int32_t GetPackageName(char*, int32_t) { return -1; }
bool IsInternetConnected() { return true; }
int64_t GetFreeSpace(int32_t external) { return external ? -1 : int64_t{4} << 32; }

struct SystemName {
    int32_t key;
    const char* name;
};
constexpr SystemName kSystemNames[] = {
    {50, "Windows_2000"}, {51, "Windows_XP"}, {52, "Windows_XP 64-bit"}, {60, "WindowsVista"},
    {61, "Windows_7"},    {62, "Windows_8"},  {63, "Windows_8.1"},       {100, "Windows_10"},
};

}  // namespace

// The name for a version key (major × 10 + minor).
const char* SystemNameOf(int32_t key) {
    for (const SystemName& s : kSystemNames)
        if (s.key == key) return s.name;
    return "Windows_unknown";
}

namespace {

int32_t GetSystemId(char* buffer, int32_t length) {
    // The desktop version that the launcher reports, major << 16 | minor.
    const int32_t version = api::k7qDeviceGetInt(K7Q_DEVICE_OS_VERSION);
    const char* name = SystemNameOf((version >> 16) * 10 + (version & 0xFFFF));
    if (!*name) name = "windows";
    const int32_t needed = static_cast<int32_t>(std::strlen(name) + 1);
    if (buffer && length >= needed) std::memcpy(buffer, name, static_cast<size_t>(needed));
    return needed;
}

// The per-user data folder: XDG_DATA_HOME, else ~/.local/share.
bool AppDataPath(std::string* path) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        *path = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0]) return false;
        *path = std::string(home) + "/.local/share";
    }
    // Room of the folder query's 260-byte buffer.
    return path->size() < 260;
}

int32_t GetAppDataPath(char* buffer, int32_t length) {
    std::string path;
    if (!AppDataPath(&path)) return 0;
    if (buffer && length > 0) {
        for (int32_t i = 0; i < length; ++i) {
            buffer[i] = path.c_str()[i];
            if (!buffer[i]) break;
        }
    }
    return static_cast<int32_t>(path.size() + 1);
}

int32_t GetManifestParam(const char*, char*, int32_t) { return 0; }
int GetConnectionInfo() { return 0; }
void Terminate() {}

int Register() {
    void* const table[] = {
        reinterpret_cast<void*>(&GetScreenRealWidth), reinterpret_cast<void*>(&GetScreenRealHeight),
        reinterpret_cast<void*>(&GetSdCardPath),      reinterpret_cast<void*>(&GetDeviceCrc),
        reinterpret_cast<void*>(&GetDeviceId),        reinterpret_cast<void*>(&GetOperatorCode),
        reinterpret_cast<void*>(&GetPackageName),     reinterpret_cast<void*>(&IsInternetConnected),
        reinterpret_cast<void*>(&GetFreeSpace),       reinterpret_cast<void*>(&GetSystemId),
        reinterpret_cast<void*>(&GetAppDataPath),     reinterpret_cast<void*>(&GetManifestParam),
        reinterpret_cast<void*>(&GetConnectionInfo),
    };
    static_assert(std::size(table) == 13);
    // The init callback is the connection-info slot: it answers 0.
    return ExtRegister("k8qDeviceInfo", table, 13, &GetConnectionInfo, &Terminate);
}

// This module lists every name of the launcher's table.
constexpr std::array<k7q::ApiBindRecord, k7q::kSystemApiCount> MakeNames() {
    std::array<k7q::ApiBindRecord, k7q::kSystemApiCount> out{};
    for (uint32_t i = 0; i < k7q::kSystemApiCount; ++i) out[i] = {k7q::kSystemApiNames[i], nullptr, nullptr, 0};
    return out;
}
constinit std::array<k7q::ApiBindRecord, k7q::kSystemApiCount> g_names = MakeNames();

}  // namespace

const ExtModule kExtModule{g_names.data(), g_names.size(), &Register};

}  // namespace k8q

extern "C" {
__attribute__((visibility("default"))) extern const uint8_t _ZuAppVersionMajor = 4;
__attribute__((visibility("default"))) extern const uint8_t _ZuAppVersionMinor = 40;
__attribute__((visibility("default"))) const char* _ZuAppEntry(const void* table) { return k8q::ExtBind(table); }
}
