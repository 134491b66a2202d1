// DMIDlet: the application object that the bridge creates, starts, ticks, pauses, resumes
// and destroys; DDrawableMIDlet is one that paints once per rendered frame. The running
// flag is 1 from construction until the application ends itself. The newest MIDlet is the
// framework's current one. Game thread only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"

namespace qmt::microedition::midlet {

class DMIDlet;
using DMIDletPtr = lang::DPtr<DMIDlet>;

class DMIDlet : public lang::DObject {
public:
    // Becomes the current MIDlet, releasing the previous holder.
    DMIDlet();
    ~DMIDlet() override;
    QMT_CLASS_NAME(DMIDlet)

    virtual void destroyApp(bool unconditional) = 0;
    virtual void pauseApp() = 0;
    virtual void resumeApp() {}
    virtual void startApp() = 0;
    virtual void tick(int32_t elapsedMs) = 0;
    virtual lang::DStringPtr getAppProperty(const lang::DStringPtr&) { return nullptr; }

    // Opens the URL through the OS: a text without "://" as an http link, "sapps://" as the
    // store's product page. True when the system took it; false, with nothing handed on, for
    // a text that isOpenableLink refuses.
    bool platformRequest(const lang::DStringPtr& url);
    // Whether a text from outside (a server's reply, a setting) may go to the system as a
    // link: an http, https or mailto address with no blank or control character, which the
    // system would not take for a program (a first word ending in "exe" runs as one). Every
    // link handed to the OS-execution extension passes here first.
    static bool isOpenableLink(const char* utf8);
    bool openUrlWithPlatformUtils(const lang::DStringPtr& url);
    // The text platformRequest hands on (null for null).
    static lang::DStringPtr requestText(const lang::DStringPtr& url);

    static DMIDletPtr getCurrent();
    static void releaseCurrent();

    int32_t running = 1;
};

class DDrawableMIDlet : public DMIDlet {
public:
    QMT_CLASS_NAME(DDrawableMIDlet)
    virtual void paint() = 0;
};
using DDrawableMIDletPtr = lang::DPtr<DDrawableMIDlet>;

}  // namespace qmt::microedition::midlet
