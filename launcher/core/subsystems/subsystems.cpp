/*
 * Starts and stops the device subsystems named by a bit mask and keeps the mask of the running
 * ones in g_enabled. Devices register their handlers first, in slots parallel to the row table. A
 * start then walks the rows in order, passing over what already runs or what a setting keeps off,
 * and a stop walks an order of its own. The device core is not a row: it comes up when nothing is
 * enabled and goes down after the rows. A second mask records which statics blocks are zeroed, so
 * that repeated starts don't wipe live state.
 */
#include "launcher/core/subsystems/subsystems.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <semaphore>

#include "launcher/core/config/config.h"
#include "launcher/core/timers/timers.h"

namespace k7q {
namespace {

struct SubsystemRow {
    uint32_t bit;
    const char* disableSetting;  // null: no setting keeps it off
    // True makes a failed start end SubsystemsStart with 1; false leaves just that bit clear and
    // goes on with the next row.
    bool failureCounts;
};

// Start order is the order of the rows.
constexpr SubsystemRow kRows[] = {
    {kSubsystemCallbacks, "DisableCallbacks", true},
    {kSubsystemFile, nullptr, true},
    {kSubsystemDebug, nullptr, true},
    {kSubsystemFibre, nullptr, true},
    {kSubsystemThreadCore, nullptr, true},
    {kSubsystemSurface, nullptr, true},
    {kSubsystemExtensions, nullptr, true},
    {kSubsystemConfiguration, nullptr, true},
    {kSubsystemCrypto, "DisableCrypto", true},
    {kSubsystemError, "DisableError", true},
    {kSubsystemMemory, "DisableMemory", true},
    {kSubsystemTimer, nullptr, true},
    {kSubsystemSocket, "DisableSocket", false},
    {kSubsystemSecureStorage, "DisableSecureStorage", false},
    {kSubsystemVibra, "DisableVibra", false},
    {kSubsystemKeyboard, "DisableKeyboard", false},
    {kSubsystemPointer, "DisablePointer", false},
    {kSubsystemAccelerometer, "DisableAccelerometer", false},
    {kSubsystemSound, "DisableSound", false},
    {kSubsystemAudio, "DisableAudio", false},
    {kSubsystemVideo, "DisableVideo", false},
    {kSubsystemGl, "DisableGL", false},
    {kSubsystemCompression, nullptr, false},
};
constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];

// Not simply kRows reversed: compression starts last, yet stops late, after the file subsystem. A
// bit left out here would never be stopped.
constexpr uint32_t kStopOrder[] = {
    kSubsystemVideo,      kSubsystemAudio,      kSubsystemSound,          kSubsystemPointer,
    kSubsystemAccelerometer, kSubsystemGl,      kSubsystemVibra,          kSubsystemTimer,
    kSubsystemSecureStorage, kSubsystemSocket,  kSubsystemConfiguration,  kSubsystemError,
    kSubsystemMemory,     kSubsystemCrypto,     kSubsystemExtensions,     kSubsystemSurface,
    kSubsystemKeyboard,   kSubsystemDebug,      kSubsystemFile,           kSubsystemCompression,
    kSubsystemCallbacks,  kSubsystemThreadCore, kSubsystemFibre,
};
// Compares counts only, so a bit listed twice in place of another would still pass.
static_assert(sizeof kStopOrder / sizeof kStopOrder[0] == kRowCount);

struct Handlers {
    SubsystemStartFn start;
    SubsystemStopFn stop;
};
// Indexed like kRows: g_handlers[i] belongs to kRows[i].
Handlers g_handlers[kRowCount];

std::atomic<uint32_t> g_enabled{0};
uint32_t g_staticsMask = 0;

DeviceCoreState g_deviceCore;
using PauseSemaphore = std::counting_semaphore<>;
PauseSemaphore* g_semaphores[2];

// Compares the whole value, so a mask of two bits, or the device core's bit, gives -1.
int RowIndex(uint32_t bit) {
    for (size_t i = 0; i < kRowCount; ++i)
        if (kRows[i].bit == bit) return int(i);
    return -1;
}

void DeviceCoreStart() {
    g_deviceCore.deviceState = kDeviceStateRunning;
    for (int i = 0; i < 2; ++i) {
        // Null when memory runs out; post and wait test for it.
        g_semaphores[i] = new (std::nothrow) PauseSemaphore(0);
        g_deviceCore.pauseSemaphores[i] = g_semaphores[i];
    }
    g_deviceCore.architectureOverride = -1;
    g_deviceCore.fpuOverride = -1;
    // From here on the mask is not 0, so later starts skip DeviceCoreStart.
    g_enabled.fetch_or(kSubsystemDeviceCore);
}

void DeviceCoreStop() {
    for (auto*& semaphore : g_semaphores) {
        delete semaphore;
        semaphore = nullptr;
    }
    g_enabled.fetch_and(~uint32_t(kSubsystemDeviceCore));
    // Clearing the statics bit lets the next start zero the state afresh; the zeroing also drops
    // the copied pointers to the deleted semaphores.
    StaticsRelease(kStaticsDeviceCore, &g_deviceCore, sizeof g_deviceCore);
}

// The callbacks row comes ahead of the configuration row, so its setting counts only when an
// earlier call has already started the configuration.
bool SettingKeepsOff(const SubsystemRow& row) {
    if (!row.disableSetting) return false;
    // Before the configuration runs every such setting reads as off.
    if (!(g_enabled.load() & kSubsystemConfiguration)) return false;
    return ConfigGetK7qBoolOr(row.disableSetting, 0);
}

}  // namespace

bool SubsystemSetHandlers(uint32_t bit, SubsystemStartFn start, SubsystemStopFn stop) {
    int index = RowIndex(bit);
    if (index < 0) return false;
    g_handlers[index] = {start, stop};
    return true;
}

int SubsystemsStart(uint32_t mask) {
    StaticsZeroOnce(kStaticsDeviceCore, &g_deviceCore, sizeof g_deviceCore);
    if (g_enabled.load() == 0) DeviceCoreStart();
    g_deviceCore.lastFullYieldMs = k7qTimerGetMs();

    // Running bits drop out: a request for 0x60000 while 0x20000 runs starts only 0x40000.
    mask &= ~g_enabled.load();
    if (mask == 0) return 0;
    for (size_t i = 0; i < kRowCount; ++i) {
        const SubsystemRow& row = kRows[i];
        if (!(mask & row.bit) || SettingKeepsOff(row)) continue;
        int result = g_handlers[i].start ? g_handlers[i].start() : 0;
        // Set after the handler returns, so a device doesn't count as enabled during its own
        // start. The early return below leaves the rows started so far running.
        if (result == 0) g_enabled.fetch_or(row.bit);
        else if (row.failureCounts) return 1;
    }
    return 0;
}

void SubsystemsStop(uint32_t mask) {
    mask &= g_enabled.load();
    for (uint32_t bit : kStopOrder) {
        if (!(mask & bit)) continue;
        const Handlers& h = g_handlers[RowIndex(bit)];
        if (h.stop) h.stop();
        // Cleared after the handler, which still sees its own subsystem as enabled.
        g_enabled.fetch_and(~bit);
    }
    if (mask & kSubsystemDeviceCore) DeviceCoreStop();
}

bool SubsystemIsEnabled(uint32_t mask) { return (g_enabled.load() & mask) != 0; }
uint32_t SubsystemsEnabledMask() { return g_enabled.load(); }

void StaticsZeroOnce(int block, void* address, size_t size) {
    // Numbers wrap at 32: block 36 would share bit 4 with the device core.
    uint32_t bit = 1u << (block & 31);
    if (g_staticsMask & bit) return;
    std::memset(address, 0, size);
    g_staticsMask |= bit;
}

void StaticsRelease(int block, void* address, size_t size) {
    g_staticsMask &= ~(1u << (block & 31));
    std::memset(address, 0, size);
}

void StaticsClearAll() { g_staticsMask = 0; }
bool StaticsIsSet(int block) { return (g_staticsMask >> (block & 31)) & 1u; }

DeviceCoreState& DeviceCore() { return g_deviceCore; }

void DeviceCoreSemaphorePost(int which) {
    if (which >= 0 && which < 2 && g_semaphores[which]) g_semaphores[which]->release();
}

bool DeviceCoreSemaphoreWait(int which, int32_t timeoutMs) {
    if (which < 0 || which >= 2 || !g_semaphores[which]) return false;
    // A negative time-out waits without limit, while 0 only tries once.
    if (timeoutMs < 0) {
        g_semaphores[which]->acquire();
        return true;
    }
    return g_semaphores[which]->try_acquire_for(std::chrono::milliseconds(timeoutMs));
}

}  // namespace k7q
