// The system API's GL ES and EGL entries: the library stubs under the entries' own names,
// and the EGL entries with behaviour of their own. EGL handles are plain pointers here, its
// booleans and integers 32-bit, as the EGL headers define them on this platform.
#pragma once

#include <cstdint>

#include "launcher/host/gl/gles_stubs.h"

// A library entry as a callable of the GL ES or EGL headers' own type (files that include them).
#define K7Q_GLES(name) reinterpret_cast<decltype(&::name)>(&::k7qGlesStub_##name)

namespace k7q {

#define K7Q_GLES_BIND_STUB(name) inline constexpr auto* name = &::k7qGlesStub_##name;
#define K7Q_GLES_BIND_OWN(name)
#define K7Q_GLES_ENTRY(name, mask, binding) K7Q_GLES_BIND_##binding(name)
#include "launcher/host/gl/gles_entries.def"
#undef K7Q_GLES_BIND_STUB
#undef K7Q_GLES_BIND_OWN

void* eglGetDisplay(void* displayId);
uint32_t eglInitialize(void* display, int32_t* major, int32_t* minor);
void* eglCreateContext(void* display, void* config, void* shareContext, const int32_t* attributes);
uint32_t eglDestroyContext(void* display, void* context);
uint32_t eglSwapBuffers(void* display, void* surface);
uint32_t eglSwapInterval(void* display, int32_t interval);
uint32_t eglTerminate(void* display);
void* eglGetProcAddress(const char* name);

// Trampolines handed out by eglGetProcAddress, one per library address.
void* GlesTrampolineGet(const void* address);
void GlesTrampolinesFree();
int32_t GlesTrampolineCount();

}  // namespace k7q
