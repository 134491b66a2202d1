/*
 * Drives the SDK through the MIDlet life cycle: startApp creates the canvas, starts BKLib and sets
 * the language; pause, resume, tick and paint are then passed on, and destroyApp stops BKLib and
 * drops the canvas. It also serves resources, opening the files that Utils proposes for a name.
 * createMidlet keeps the instance referenced until destroyApp.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bk_midlet.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "framework/ostrel/src/gles/microedition/lcdui/texture_manager.h"
#include "framework/ostrel/src/velkaro/file.h"
#include "framework/ostrel/src/velkaro/microedition/lcdui/display.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bk_canvas.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

namespace {

BKCanvasPtr& sdkCanvas() {
    static BKCanvasPtr canvas;
    return canvas;
}

bool isIoFailure(const lang::DExceptionBase& e) { return e.is(lang::DIOException); }

}  // namespace

BKMidlet::BKMidlet(const lang::DStringPtr& text, int8_t p1, int32_t p2, int32_t p3, int32_t p4, bool noRender)
    : qmt::io::DResourceLocator(this),
      stringsBaseName(text),
      perLanguageFiles(p1 != 0),
      achievementCount(p2),
      dataVersion(p3),
      maskingParameter(p4),
      noRender(noRender) {}

BKMidletPtr BKMidlet::createMidlet(const lang::DStringPtr& text, int32_t p1, int32_t p2, int32_t p3, int32_t p4,
                                   bool noRender) {
    BKMidletPtr m(new BKMidlet(text, static_cast<int8_t>(p1), p2, p3, p4, noRender));
    instance_ = m;
    return m;
}

BKMidlet::~BKMidlet() {
    appProperties = nullptr;
    stringsBaseName = nullptr;
}

void BKMidlet::startApp() {
    gui::GUIPtr screens;
    if (!noRender) {
        sdkCanvas() = new BKCanvas();
        qmt::microedition::lcdui::DDisplay::getDisplay(qmt::microedition::midlet::DMIDletPtr(this))
            ->setCurrent(qmt::microedition::lcdui::DDisplayablePtr(sdkCanvas().raw()));
        // The SDK screens' controller is not part of this build: no GUI.
    }
    appProperties = new qmt::util::DHashtable(11, 75);
    // Read after the canvas is built, because its constructor sets these sizes; without rendering
    // both are 0.
    const int32_t width = noRender ? 0 : BKCanvas::canvasWidth;
    const int32_t height = noRender ? 0 : BKCanvas::canvasHeight;
    BKLib::init(qmt::microedition::midlet::DMIDletPtr(this), locator(), appProperties, width, height, stringsBaseName, perLanguageFiles,
                achievementCount, dataVersion, maskingParameter, screens);
    if (screens) screens->setUp(width, height);
    // Has to come before postStart, which refuses to run until a language is loaded.
    Strings::setLanguage(-1);
    BKLib::postStart();
    // Set last, so that pauseApp and resumeApp do nothing if a start step raised.
    started = true;
}

void BKMidlet::pauseApp() {
    if (!started) return;
    BKLib::saveStoredProperties();
    // Listeners hear of the pause while the textures still exist, and of the resume after they are
    // back. The flag keeps a second pause from releasing them twice.
    BKLib::notifyPause();
    if (!texturesReleased_) {
        qmt::microedition::lcdui::DTextureManager::releaseAll();
        texturesReleased_ = true;
    }
}

void BKMidlet::resumeApp() {
    if (!started) return;
    if (texturesReleased_) {
        qmt::microedition::lcdui::DTextureManager::reloadAll(locator());
        texturesReleased_ = false;
    }
    BKLib::notifyResume();
}

void BKMidlet::tick(int32_t elapsedMs) { BKLib::tick(elapsedMs); }

void BKMidlet::paint() {
    // This reference keeps the context alive even if canvasGraphics is replaced during painting.
    qmt::microedition::lcdui::DGraphicsPtr g = BKCanvas::canvasGraphics;
    BKLib::paint(g.raw());
}

void BKMidlet::destroyApp(bool) {
    BKLib::stop();
    BKCanvas::canvasGraphics = nullptr;
    sdkCanvas() = nullptr;
    // Comes last because it may be the last reference to this object.
    instance_ = nullptr;
}

// The first candidate that opens wins. An I/O failure moves on to the next, another exception ends
// the search, and running out of candidates, or having none, raises DIOException.
qmt::io::DInputStreamPtr BKMidlet::getResourceAsStream(const lang::DStringPtr& name) {
    const lang::DStringArrayPtr candidates = Utils::getResourceCandidates(name);
    for (int i = 0; candidates && i < candidates->length(); ++i) {
        try {
            return qmt::io::DInputStreamPtr(qmt::io::DFileInputStream::open(candidates->elementAt(i), false).raw());
        } catch (const lang::DExceptionBase& e) {
            if (!isIoFailure(e)) throw;
        }
    }
    lang::throwException(lang::DIOException);
}

// A missing resource gives -1, which sets it apart from an empty one.
int32_t BKMidlet::getResourceSize(const lang::DStringPtr& name) {
    try {
        return getResourceAsStream(name)->available();
    } catch (const lang::DExceptionBase& e) {
        if (!isIoFailure(e)) throw;
        return -1;
    }
}

qmt::io::DInputStreamPtr BKMidlet::getImageResourceAsStream(const lang::DStringPtr& name) {
    static const char16_t* const kExtensions[] = {u".png", u".jpg"};
    for (const char16_t* ext : kExtensions)
        if (name->endsWith(lang::DStringPtr(ext))) return getResourceAsStream(name);
    // A name without a known ending gets each in turn: "logo" is tried as "logo.png", then as
    // "logo.jpg".
    for (const char16_t* ext : kExtensions) {
        try {
            return getResourceAsStream(name + lang::DStringPtr(ext));
        } catch (const lang::DExceptionBase& e) {
            if (!isIoFailure(e)) throw;
        }
    }
    lang::throwException(lang::DIOException);
}

}  // namespace com::brightkeel::sdk
