// What the launcher reports itself as: the desktop platform that configuration conditions
// and game logic test for.
#pragma once

#include <cstdint>

#include "api/k7q_device.h"

namespace k7q {

constexpr int32_t kDeviceOsId = K7Q_DEVICE_OS_DESKTOP;
constexpr int32_t kDeviceClassId = 3000;
constexpr int32_t kDeviceIdValue = 2;
constexpr int32_t kDeviceArchitecture = 9;  // X86
constexpr const char* kDeviceOsName = "WINDOWS";
constexpr const char* kDeviceModelName = "Windows Desktop";
constexpr const char* kDeviceClassName = "";
constexpr const char* kDeviceRuntimeName = "";
// Reported OS version, major << 16 | minor: a current desktop.
constexpr int32_t kDeviceOsVersion = (10 << 16) | 0;

// Architecture code -> name ("X86") and family ("ARM", "X86", ...).
const char* ArchitectureName(int32_t code);
const char* ArchitectureFamily(int32_t code);

}  // namespace k7q
