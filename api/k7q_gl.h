// The `k7qGL` family: property and notification ids of the GL device.
#pragma once

#include <cstdint>

// k7qGLGetInt properties. Versions are major << 8 | minor.
enum K7qGLProperty : int32_t {
    K7Q_GL_ES_VERSION = 0,        // 0x101, 0x200, 0x300 or 0x310; 0 without GL
    K7Q_GL_EGL_VERSION = 1,       // 0x104; 0 without GL
    K7Q_GL_SUSPEND_WITH_APP = 2,  // 1 when GL is suspended together with the application
};

// Notification ids of k7qGLRegister.
enum K7qGLCallback : int32_t {
    K7Q_GL_SUSPEND = 0,
    K7Q_GL_RESUME = 1,
};
