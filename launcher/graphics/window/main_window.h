// The main window: created from the settings on the UI thread, the window classes and
// procedures of the launcher's windows, and the window services that the other devices use.
// Every window belongs to the UI thread: services called elsewhere run there through the
// run-on-OS-thread call. Window-system events are pumped on the UI thread and dispatched as
// messages to the procedure of the window they belong to.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/graphics/window/window_messages.h"

namespace k7q {

// Creates the main window once and shows it; 1 when it cannot be created.
int MainWindowInit();
int MainWindowCreate();
WindowHandle MainWindowHandle();
void LauncherInstanceSet(void* instance, const char* commandLine);
void* LauncherInstanceGet();
const char* LauncherCommandLine();
int MainWindowSetTitle(const char* text);
// The main window's title as it was made or last set.
std::string MainWindowTitle();
// The window that shows in the main window's place (0: none) takes its later titles too.
void MainWindowSetStandIn(WindowHandle window);

// Window classes: a name bound to a procedure. Registering a name twice fails.
bool WindowClassRegister(const char* name, WindowProc procedure);
void WindowClassUnregister(const char* name);

// Style bits of WindowCreateOnOS that the main window itself acts on.
constexpr uint32_t kStyleChild = 0x40000000, kStyleVisible = 0x10000000;

// Window services, run on the UI thread. Sizes are client sizes; positions are outer ones.
WindowHandle WindowCreateOnOS(const char* className, const char* title, uint32_t style, int32_t x, int32_t y,
                              int32_t width, int32_t height, WindowHandle parent);
bool WindowShowOnOS(WindowHandle window, bool show);
// A resize answers once the window and its children have had their size messages.
void WindowResizeClientOnOS(WindowHandle window, int32_t width, int32_t height);
bool WindowMoveResizeOnOS(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height);
int WindowMoveOnOS(WindowHandle window, int32_t x, int32_t y);
int WindowMinimizeOnOS(WindowHandle window);
bool WindowDestroyOnOS(WindowHandle window);
int WindowGetPosition(WindowHandle window, int32_t* x, int32_t* y);
bool WindowClientSize(WindowHandle window, int32_t* width, int32_t* height);
int TouchWindowRegister(WindowHandle window, uint32_t flags);

int MainWindowSetShownChild(WindowHandle child, WindowHandle* previous);
WindowHandle MainWindowShownChild();
// Marks the main window's restoring size as seen; answers whether one was seen before.
bool MainWindowSizeSeen();
void MainWindowResizeChildren(WindowHandle window);

// Delivers a message to a window's procedure on the calling thread.
intptr_t WindowSendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues a message for the main window's procedure on the UI thread; false when no UI
// thread runs.
bool MainWindowPost(uint32_t message, uintptr_t wParam, intptr_t lParam);
// What every message that a procedure leaves alone answers.
intptr_t WindowDefaultProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Extra information of the message being dispatched (the touch signature of mouse messages
// that touches made; 0 here).
uintptr_t WindowMessageExtraInfo();
// Whether some window is in the foreground: false once the focus left the launcher's windows
// for none (reverting to the root), true again when any window takes it.
bool WindowForegroundExists();

// Pumps the window system's events and dispatches them (the UI thread does this whenever the
// window system wakes it).
void WindowEventsPump();

// The main window procedure and its pieces.
intptr_t MainWndProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
uint32_t KeyVirtualCodeFix(uint32_t virtualKey, intptr_t lParam);
// 0 when the pointer filter consumed the message.
int MainWindowPointerMessage(WindowHandle mainWindow, WindowHandle window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam);

// Forgets the main window and every class (device stop of the last user, and tests).
void MainWindowReset();

}  // namespace k7q
