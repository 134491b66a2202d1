// The configuration device: a store of settings keyed by a case-folded hash of section and
// key, filled from `ekv` sources, and the getters every part of the launcher uses.
// Calls the text helpers, the loader heap and the device identity for conditions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q {

constexpr size_t kConfigValueBufferSize = 1024;  // getters deliver at most 1023 characters

// Public functions: 0 on success, 1 on failure (also, silently, while the device is off).
int k7qConfigGetString(const char* section, const char* key, char* value);
int k7qConfigGetStringHash(uint32_t hash, char* value);
int k7qConfigGetInt(const char* section, const char* key, int32_t* out);
int k7qConfigGetIntHash(uint32_t hash, int32_t* out);
int32_t k7qConfigGetError();
const char* k7qConfigGetErrorString();

// djb2 over the section and then the key, A-Z folded.
uint32_t ConfigHash(const char* section, const char* key);

// Section K7Q getters.
int ConfigGetK7qInt(const char* key, int32_t* out);
int ConfigGetK7qString(const char* key, char* buffer);
int32_t ConfigGetK7qIntOr(const char* key, int32_t fallback);
// Only the low byte of the integer counts (256 reads as false).
bool ConfigGetK7qBoolOr(const char* key, int32_t fallback);

// Try (section[0], key[0]), (section[1], key[1]), ... of two null-terminated lists; the
// shorter list repeats its last element. 0 for the first pair found, 1 when none is.
int ConfigGetFirstString(const char* const* sections, const char* const* keys, char* buffer);
int ConfigGetFirstInt(const char* const* sections, const char* const* keys, int32_t* out);

// Stores a value directly; without replace an existing value is kept.
void ConfigSet(const char* section, const char* key, const char* value, bool replace);
void ConfigSetHash(uint32_t hash, const char* value, bool replace);

// "true"/"on" prefixes read 1, "false"/"off" 0, else a "%i" number; false when none.
bool ConfigParseInt(const char* text, int32_t* out);

// Parsing sources. A reader fills up to size bytes and returns the count (0 at the end).
using ConfigReadFn = size_t (*)(void* context, char* buffer, size_t size);
void ConfigLoadSource(ConfigReadFn read, void* context, const char* label);
void ConfigParseText(const char* text, size_t length, const char* label);

// The device: start creates an empty store and stores the process arguments as
// [commandline] argv[N]; stop frees it.
void ConfigSetProcessArgs(int argc, char** argv);
int ConfigDeviceStart();
void ConfigDeviceStop();
bool ConfigDeviceEnabled();

// The display that the settings describe (SCREENSIZE, DispArea and the screen-class
// conditions): its size, and the surface size step that a side rounds up to. The
// launcher's composition root gives the graphics' own; without one the display is 0 x 0.
struct ConfigDisplay {
    void (*size)(int* width, int* height);
    int (*surfaceRoundUp)(int side);
};
void ConfigSetDisplay(const ConfigDisplay& display);

// The load order: prepend text, "k7q.ekv", "app.ekv" or else "game.ekv", append text.
// 0 when all loaded, 1 after a missing file, 2 when an OS allocation has failed already.
struct ConfigFiles {
    // Opens a configuration file of the data folder for reading; null when missing.
    void* (*open)(const char* name);
    ConfigReadFn read;
    void (*close)(void* file);
};
int ConfigLoad(const char* prependText, const char* appendText, const ConfigFiles& files);
// Configuration files read from the host's working folder.
const ConfigFiles& ConfigHostFiles();

}  // namespace k7q
