// Xlib with its shared-memory, RandR and cursor-file libraries, opened at run time so that
// the launcher and the text-entry module start where no X library is installed. Every Xlib
// call of theirs goes through this table; the three others are optional.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

namespace k7q::host {

#define K7Q_X11_FUNCTIONS(X)                                                                    \
    X(XInitThreads) X(XOpenDisplay) X(XCloseDisplay) X(XDefaultScreen) X(XDisplayWidth)          \
    X(XDisplayHeight) X(XRootWindow) X(XDefaultVisual) X(XDefaultDepth) X(XConnectionNumber)     \
    X(XCreateWindow) X(XDestroyWindow) X(XMapWindow) X(XUnmapWindow) X(XMapRaised)               \
    X(XStoreName) X(XInternAtom) X(XSetWMProtocols) X(XSelectInput) X(XMoveWindow)               \
    X(XResizeWindow) X(XGetWindowAttributes) X(XGetGeometry) X(XTranslateCoordinates)            \
    X(XIconifyWindow) X(XSetWMNormalHints) X(XAllocSizeHints) X(XFree) X(XChangeProperty)        \
    X(XQueryTree) X(XPending) X(XNextEvent) X(XEventsQueued) X(XFlush) X(XSync)                  \
    X(XLookupString) X(XLookupKeysym) X(XCreateGC) X(XFreeGC) X(XCreateImage) X(XPutImage)       \
    X(XGetImage) X(XSendEvent) X(XSetErrorHandler) X(XkbSetDetectableAutoRepeat)                 \
    X(XKeysymToKeycode) X(XCreateFontCursor) X(XFreeCursor) X(XDefineCursor) X(XUndefineCursor)  \
    X(XCreateBitmapFromData) X(XCreatePixmapCursor) X(XFreePixmap) X(XRaiseWindow)               \
    X(XSetInputFocus) X(XDeleteProperty) X(XSetIOErrorHandler) X(XMoveResizeWindow)              \
    X(XCheckIfEvent)

// The clipboard's selections and the text-entry dialog's drawing and input method.
#define K7Q_X11_SERVICE_FUNCTIONS(X)                                                             \
    X(XSetSelectionOwner) X(XGetSelectionOwner) X(XConvertSelection) X(XGetWindowProperty)       \
    X(XExtendedMaxRequestSize) X(XMaxRequestSize)                                              \
    X(XGetInputFocus) X(XSetForeground) X(XFillRectangle) X(XDrawRectangle) X(XDrawLine)         \
    X(XClearWindow) X(XSetClassHint) X(XSetLocaleModifiers) X(XOpenIM) X(XCloseIM) X(XCreateIC)  \
    X(XDestroyIC) X(XSetICFocus) X(XFilterEvent) X(Xutf8LookupString) X(XCreateFontSet)          \
    X(XFreeFontSet) X(XFreeStringList) X(Xutf8DrawString) X(Xutf8TextEscapement)                 \
    X(XSetTransientForHint) X(XRefreshKeyboardMapping)

#define K7Q_XEXT_FUNCTIONS(X) \
    X(XShmQueryExtension) X(XShmCreateImage) X(XShmAttach) X(XShmDetach) X(XShmPutImage)

#define K7Q_XRANDR_FUNCTIONS(X)                                                               \
    X(XRRQueryExtension) X(XRRQueryVersion) X(XRRGetScreenResources)                          \
    X(XRRGetScreenResourcesCurrent) X(XRRGetOutputPrimary) X(XRRGetOutputInfo)                \
    X(XRRFreeOutputInfo) X(XRRFreeScreenResources)

#define K7Q_XCURSOR_FUNCTIONS(X)                                                              \
    X(XcursorFilenameLoadCursor) X(XcursorImagesCreate) X(XcursorImageCreate)                 \
    X(XcursorImagesLoadCursor) X(XcursorImagesDestroy)

struct X11Library {
#define K7Q_X11_MEMBER(name) decltype(&::name) name = nullptr;
    K7Q_X11_FUNCTIONS(K7Q_X11_MEMBER)
    K7Q_X11_SERVICE_FUNCTIONS(K7Q_X11_MEMBER)
    K7Q_XEXT_FUNCTIONS(K7Q_X11_MEMBER)
    K7Q_XRANDR_FUNCTIONS(K7Q_X11_MEMBER)
    K7Q_XCURSOR_FUNCTIONS(K7Q_X11_MEMBER)
#undef K7Q_X11_MEMBER
    // All of that library's functions were found.
    bool hasShm = false;
    bool hasRandr = false;
    bool hasXcursor = false;
};

// Loaded once per process (and XInitThreads called before any other Xlib call); null when
// libX11 or one of its functions is missing.
const X11Library* X11LibraryGet();

}  // namespace k7q::host
