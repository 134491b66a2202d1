/*
 * Takes the SDK through the application's life cycle and finds its resources. startApp sets up the
 * resource manager, then the canvas and screens unless noRender is set, and then BKLib, which
 * receives each tick and paint. Pause and resume do nothing until startApp has run to its end.
 * destroyApp stops BKLib before it lets go of the canvas and the instance.
 */
#include "sdk/app/bk_midlet.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "framework/ostrel/src/gles/microedition/lcdui/texture_manager.h"
#include "framework/ostrel/src/velkaro/microedition/lcdui/display.h"
#include "sdk/app/sdk_wiring.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bk_canvas.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/screens/gui_controller.h"

namespace com::brightkeel::sdk {

namespace {

// Holds the canvas from startApp until destroyApp empties it.
BKCanvasPtr& sdkCanvas() {
    static BKCanvasPtr canvas;
    return canvas;
}

bool isIoFailure(const lang::DExceptionBase& e) { return e.is(lang::DIOException); }

gui::GUIPtr createGui() { return gui::GUIPtr(gui::GUIController::create().raw()); }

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
    // The cast keeps the low byte, and the constructor tests that for non-zero: 1 turns
    // perLanguageFiles on, while 256 becomes 0 and leaves it off.
    BKMidletPtr m(new BKMidlet(text, static_cast<int8_t>(p1), p2, p3, p4, noRender));
    instance_ = m;
    return m;
}

BKMidlet::~BKMidlet() {
    appProperties = nullptr;
    resourceManager = nullptr;
    stringsBaseName = nullptr;
}

void BKMidlet::startApp() {
    installSdkWiring();
    resourceManager = new qmt::gamelib::ResourceManager();
    resourceManager->searchFlags = qmt::gamelib::ResourceManager::SEARCH_ARCHIVES |
                                   qmt::gamelib::ResourceManager::SEARCH_FILES;
    gui::GUIPtr screens;
    if (!noRender) {
        const lang::DStringPtr archive(u"bksdk.dat");
        // Tries the archive under both names, skipping a null one. A framework exception is
        // swallowed, so an archive that can't be added doesn't stop the start; other exceptions
        // pass through.
        for (const lang::DStringPtr& name : {archive, Utils::rawDataName(archive)}) {
            if (!name) continue;
            try {
                resourceManager->addArchive(name, lang::DStringPtr(u""));
            } catch (const lang::DExceptionBase& e) {
                if (!e.isFramework()) throw;
            }
        }
        sdkCanvas() = new BKCanvas();
        qmt::microedition::lcdui::DDisplay::getDisplay(qmt::microedition::midlet::DMIDletPtr(this))
            ->setCurrent(qmt::microedition::lcdui::DDisplayablePtr(sdkCanvas().raw()));
        screens = createGui();
    }
    appProperties = new qmt::util::DHashtable(11, 75);
    // Without rendering there is no canvas to measure: BKLib gets a size of 0 by 0 and null
    // screens.
    const int32_t width = noRender ? 0 : BKCanvas::canvasWidth;
    const int32_t height = noRender ? 0 : BKCanvas::canvasHeight;
    BKLib::init(qmt::microedition::midlet::DMIDletPtr(this), locator(), appProperties, width, height, stringsBaseName,
                perLanguageFiles, achievementCount, dataVersion, maskingParameter, screens);
    if (screens) screens->init(width, height);
    Strings::setLanguage(-1);
    BKLib::postStart();
    // Set last, so a start that throws part-way leaves pauseApp and resumeApp without effect.
    started = true;
}

// Properties are saved before the SDK hears of the pause, and textures are suspended last.
// resumeApp goes the other way: textures first, then the notice.
void BKMidlet::pauseApp() {
    if (!started) return;
    BKLib::saveStoredProperties();
    BKLib::notifyPause();
    qmt::microedition::lcdui::suspendManagedTextures();
}

void BKMidlet::resumeApp() {
    if (!started) return;
    // A texture that fails to load must not leave the SDK paused: it resumes, and the
    // failure still reaches the bridge (the textures stay suspended for the next resume).
    try {
        qmt::microedition::lcdui::resumeManagedTextures(locator());
    } catch (...) {
        BKLib::notifyResume();
        throw;
    }
    BKLib::notifyResume();
}

void BKMidlet::tick(int32_t elapsedMs) { BKLib::tick(elapsedMs); }

void BKMidlet::paint() {
    qmt::microedition::lcdui::DGraphicsPtr g = BKCanvas::canvasGraphics;
    BKLib::paint(g.raw());
}

void BKMidlet::destroyApp(bool) {
    BKLib::stop();
    BKCanvas::canvasGraphics = nullptr;
    sdkCanvas() = nullptr;
    // This may drop the last reference and destroy the object, so no member may be touched after
    // it.
    instance_ = nullptr;
}

qmt::io::DInputStreamPtr BKMidlet::getResourceAsStream(const lang::DStringPtr& name) {
    const lang::DStringArrayPtr candidates = Utils::getResourceCandidates(name);
    if (!candidates || candidates->length() == 0) lang::throwException(lang::DIOException);
    if (!resourceManager) lang::throwNullPointerException("ResourceManager");
    // Only an I/O failure moves on to the next candidate; any other exception leaves at once. With
    // three candidates where the first is missing and the second opens, the third is never tried.
    // When all fail, the caller gets a DIOException.
    for (int i = 0; i < candidates->length(); ++i) {
        try {
            return resourceManager->getResourceAsStream(lang::DStringPtr(candidates->elementAt(i)));
        } catch (const lang::DExceptionBase& e) {
            if (!isIoFailure(e)) throw;
        }
    }
    lang::throwException(lang::DIOException);
}

}  // namespace com::brightkeel::sdk
