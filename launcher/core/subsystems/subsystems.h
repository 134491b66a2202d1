// Device subsystems: the bit table with its start order and Disable settings, the enabled
// mask, the statics blocks and the device core state.
// Calls only the configuration (Disable settings) and the clocks; devices register their start/stop here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace k7q {

enum SubsystemBit : uint32_t {
    kSubsystemVideo = 0x1,
    kSubsystemSound = 0x2,
    kSubsystemAudio = 0x4,
    kSubsystemThreadCore = 0x8,
    kSubsystemPointer = 0x10,
    kSubsystemKeyboard = 0x20,
    kSubsystemSurface = 0x40,
    kSubsystemVibra = 0x80,
    kSubsystemTimer = 0x100,
    kSubsystemSecureStorage = 0x200,
    kSubsystemDebug = 0x2000,
    kSubsystemFile = 0x4000,
    kSubsystemConfiguration = 0x10000,
    kSubsystemMemory = 0x20000,
    kSubsystemSocket = 0x40000,
    kSubsystemGl = 0x80000,
    kSubsystemError = 0x100000,
    kSubsystemCompression = 0x200000,
    kSubsystemCallbacks = 0x1000000,
    kSubsystemFibre = 0x2000000,
    kSubsystemCrypto = 0x4000000,
    kSubsystemExtensions = 0x8000000,
    kSubsystemDeviceCore = 0x10000000,
    kSubsystemAccelerometer = 0x20000000,
};

// Started before any configuration is read; no setting keeps them off.
constexpr uint32_t kSubsystemsFirstStage = 0x0A216148;

// A start returns 0 on success. Rows without handlers start as successful null devices.
using SubsystemStartFn = int (*)();
using SubsystemStopFn = void (*)();
// False when bit names no single subsystem of the table.
bool SubsystemSetHandlers(uint32_t bit, SubsystemStartFn start, SubsystemStopFn stop);

// 0 on success; 1 when a subsystem whose failure counts failed (later ones stay off).
int SubsystemsStart(uint32_t mask);
void SubsystemsStop(uint32_t mask);
// Whether any bit of mask is running.
bool SubsystemIsEnabled(uint32_t mask);
uint32_t SubsystemsEnabledMask();

// Statics blocks: one bit per block number (0 to 31). Every device's number is listed here,
// so that no two devices share one.
enum StaticsBlock : int {
    kStaticsLoader = 1,
    kStaticsLoaderHeap = 2,
    kStaticsCallbacks = 3,
    kStaticsDeviceCore = 4,
    kStaticsAudio = 6,
    kStaticsSurface = 9,
    kStaticsGlDevice = 10,
    kStaticsVibra = 11,
    kStaticsSound = 12,
    kStaticsConfiguration = 14,
    kStaticsDebug = 15,
    kStaticsSocket = 17,
    kStaticsVideo = 18,
    kStaticsCrypto = 24,
    kStaticsPointer = 26,
    kStaticsAccelerometer = 27,
    kStaticsKeyboard = 28,
};
// Zeroes the block and sets its bit, only when the bit is clear.
void StaticsZeroOnce(int block, void* address, size_t size);
// Clears the bit and zeroes the block.
void StaticsRelease(int block, void* address, size_t size);
void StaticsClearAll();
bool StaticsIsSet(int block);

// Device state values (k7qDeviceGetInt K7Q_DEVICE_STATE).
enum DeviceStateValue : int32_t {
    kDeviceStatePausing = 3,
    kDeviceStateQuitting = 4,
    kDeviceStateRunning = 5,
};

// The flags and the state are read by the UI thread, sound output and application threads
// while the app thread writes them, so they are atomic.
struct DeviceCoreState {
    std::atomic<int32_t> deviceState;
    std::atomic<bool> quitRequested;
    std::atomic<bool> pauseRequested;
    // Set by the thread that pauses the device, read by every application thread's yield.
    std::atomic<bool> pausing;
    std::atomic<bool> pausePending;
    int32_t pauseNesting;
    void* pauseSemaphores[2];  // created with count 0 by the device core's start
    int64_t lastFullYieldMs;
    int64_t lastTimerRunMs;
    int64_t timedQuitDeadlineMs;
    std::atomic<bool> applicationRunning;
    // An exit request of the exec stack, acted on by the app thread's next poll.
    std::atomic<bool> exitRequested;
    std::atomic<int32_t> exitRequestCode;
    int32_t exitValue;
    const void* previousExitBytes;
    int32_t architectureOverride;  // -1: answer from the OS
    int32_t fpuOverride;
};
DeviceCoreState& DeviceCore();

// Pause semaphores of the device core (counting, start at 0).
void DeviceCoreSemaphorePost(int which);
// False when the time-out passed first.
bool DeviceCoreSemaphoreWait(int which, int32_t timeoutMs);

}  // namespace k7q
