// The application object of the SDK: the bridge makes it through the MIDlet factory, starts
// it once (the canvas, the GUI and the SDK's start-up in their fixed order), ticks and paints
// it every frame, pauses and resumes it, and destroys it at shutdown. It is also the SDK's
// resource locator: a name is tried as each of its candidate names in turn.
#pragma once

#include <cstdint>

#include "framework/ostrel/gamelib/src/gamelib/resource_manager.h"
#include "framework/ostrel/src/common/io/resource_locator.h"
#include "framework/ostrel/src/common/microedition/midlet/midlet.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/gui.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class BKMidlet;
using BKMidletPtr = lang::DPtr<BKMidlet>;

class BKMidlet final : public qmt::microedition::midlet::DDrawableMIDlet, public qmt::io::DResourceLocator {
public:
    // The factory the bridge calls; p1 is kept as a byte.
    static BKMidletPtr createMidlet(const lang::DStringPtr& text, int32_t p1, int32_t p2, int32_t p3, int32_t p4,
                                    bool noRender);
    ~BKMidlet() override;
    QMT_CLASS_NAME(BKMidlet)

    void destroyApp(bool unconditional) override;
    void pauseApp() override;
    void resumeApp() override;
    void startApp() override;
    void tick(int32_t elapsedMs) override;
    void paint() override;

    // The first of the name's candidates (Utils::getResourceCandidates) that the resource
    // manager opens; DNullPointerException before startApp made the manager. The size,
    // existence and picture lookups are the locator's own, built on this one.
    qmt::io::DInputStreamPtr getResourceAsStream(const lang::DStringPtr& name) override;

    qmt::io::DResourceLocatorPtr locator() { return qmt::io::DResourceLocatorPtr(this); }
    static BKMidletPtr getInstance() { return instance_; }
    bool isStarted() const { return started; }

    bool started = false;
    lang::DStringPtr stringsBaseName;
    bool perLanguageFiles;
    int32_t achievementCount;
    int32_t dataVersion;
    int32_t maskingParameter;
    bool noRender;
    qmt::gamelib::ResourceManagerPtr resourceManager;
    lang::DPtr<qmt::util::DHashtable> appProperties;

private:
    BKMidlet(const lang::DStringPtr& text, int8_t p1, int32_t p2, int32_t p3, int32_t p4, bool noRender);

    static inline BKMidletPtr instance_;
};

}  // namespace com::brightkeel::sdk
