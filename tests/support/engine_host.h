// The engine core bound to the launcher's own table outside a test fixture (benchmarks and
// fuzz targets): file device over host folders for rom:// and ram://, config and memory
// started, the C library layer running.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"
#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/memory/memory_api.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"

namespace zu::test {

inline bool EngineHostStart(const std::string& rom, const std::string& ram, const std::string& settings) {
    static k7q::SystemApiTable table{};
    k7q::ThreadRecordCreate();
    k7q::ErrorRecordingRaise();
    k7q::SubsystemSetHandlers(k7q::kSubsystemFile, k7q::FileSystemInit, k7q::FileSystemTerminate);
    if (k7q::SubsystemsStart(k7q::kSubsystemFile) != 0) return false;
    if (k7q::DriveSetRoot("rom://", rom.c_str()) != 0 || k7q::DriveSetRoot("ram://", ram.c_str()) != 0) return false;
    k7q::ConfigDeviceStart();
    k7q::ConfigParseText(settings.data(), settings.size(), "host");
    k7q::SubsystemSetHandlers(k7q::kSubsystemMemory, k7q::MemoryStart, k7q::MemoryStop);
    if (k7q::SubsystemsStart(k7q::kSubsystemMemory) != 0) return false;
    if (!k7q::SystemApiTableFill(&table)) return false;
    ApiBind(&table);
    ExtStubsReset();
    ThreadsReset();
    SocketsReset();
    ConsoleReset();
    CrtStart();
    return true;
}

// The same over the folders rom/ and ram/ of a new temporary folder "/tmp/<prefix>XXXXXX";
// its path, or "" on failure.
inline std::string EngineHostStartInTemp(const std::string& prefix, const std::string& settings) {
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) return "";
    std::filesystem::create_directories(pattern + "/rom");
    std::filesystem::create_directories(pattern + "/ram");
    return EngineHostStart(pattern + "/rom", pattern + "/ram", settings) ? pattern : "";
}

}  // namespace zu::test
