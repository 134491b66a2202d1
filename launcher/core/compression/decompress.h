// The decompression device: stored, zlib, gzip and LZMA data in one call or as a stream
// fed by a read callback, through four shared handles.
// Calls zlib, the LZMA SDK decoder, the loader heap and the callbacks (read callbacks).
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/k7q_compression.h"

namespace k7q {

int32_t k7qCompressionGetError();
const char* k7qCompressionGetErrorString();
// Handle 1 to 4, or 0.
int32_t k7qCompressionDecompInit(int32_t algorithm, K7qCompressionReadFn read, void* userData);
// 0 / 1; *length becomes the bytes produced.
int32_t k7qCompressionDecompRead(int32_t handle, void* buffer, uint32_t* length);
int32_t k7qCompressionDecompFinal(int32_t handle);
// With a null *output the result is a buffer of exactly the decompressed size, from the
// application's allocator (capped by the setting below); 0 / 1.
int32_t k7qCompressionDecomp(const void* input, uint32_t inputLength, void** output,
                             uint32_t* outputLength, int32_t algorithm);

// Section K7Q: the largest output k7qCompressionDecomp grows a buffer to, in bytes (values
// below 1 read as the default). Data that would decompress to more fails with MEM.
inline constexpr const char* kCompressionMaxOutputKey = "CompressionMaxOutput";
constexpr int32_t kCompressionMaxOutputDefault = 64 << 20;

// Device start and stop: start clears the handle table; stop closes every open handle.
int CompressionDeviceStart();
void CompressionDeviceStop();

// What the device needs of the application's run: whether it runs, the call of a read
// callback on its stack, and its allocator (the one k7qMalloc/k7qRealloc/k7qFree use).
// The defaults are the device core's running flag, AppCallbackCall and k7qMalloc, k7qRealloc
// and k7qFree (so a buffer made by k7qCompressionDecomp needs the memory device).
struct CompressionAppServices {
    bool (*appRunning)();
    int32_t (*callbackCall)(K7qCompressionReadFn read, K7qCompressionReadRequest* request,
                            void* userData);
    void* (*malloc)(size_t size);
    void* (*realloc)(void* block, size_t size);
    void (*free)(void* block);
};
// Null restores the defaults; so does a null member (the allocator counts as one member).
void CompressionSetAppServices(const CompressionAppServices* services);

}  // namespace k7q
