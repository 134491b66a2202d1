// SDK screen tests: the GUI library tests' display, MIDlet and engine, the SDK's wiring, a GUI
// controller for a screen of the test's size, and screens of the test's own that note their
// calls in one log.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "sdk/app/sdk_wiring.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/guilib/gui_loader.h"
#include "sdk/screens/gui_controller.h"
#include "tests/framework/util/fake_platform.h"
#include "tests/sdk/gamelib/gamelib_fixture.h"
#include "tests/sdk/guilib/guilib_fixture.h"

namespace qmt::test {

namespace sg = com::brightkeel::sdk::gui;

inline std::string g_screenLog;

// A screen without widgets (no engine window, so no fader): every call is noted as
// "name.call"; the answers are the test's.
class PlainScreen : public sg::WidgetController {
public:
    PlainScreen(sg::GUIController* gui, std::string name, bool foreground = true)
        : WidgetController(gui), name(std::move(name)), foreground(foreground) {}

    void show() override { note("show"); }
    void paint(const sg::DGraphicsPtr&) override { note("paint"); }
    void tick(int64_t ms) override {
        note("tick" + std::to_string(ms));
        if (closeOnTick) close();
    }
    bool containsPoint(int32_t, int32_t) override { return note("contains"), hit; }
    bool pointerEvent(int32_t type, int32_t, int32_t) override { return note("pointer" + std::to_string(type)), consumes; }
    bool isFullScreen() override { return fullScreen; }
    bool isForeground() override { return foreground; }
    bool capturesKeys() override { return captures; }
    void onPause() override {
        note("pause");
        if (closeOnPause) close();
    }
    void onResume() override { note("resume"); }
    sg::Point getPosition() override { return {}; }
    void setPosition(const sg::Point&) override {}
    sg::GUIRect getBounds() override { return {}; }
    void setBounds(const sg::GUIRect&) override {}

    void note(const std::string& call) { g_screenLog += name + "." + call + " "; }

    std::string name;
    bool foreground;
    bool hit = false, consumes = false, fullScreen = false, captures = true;
    bool closeOnTick = false, closeOnPause = false;
};
using PlainScreenPtr = lang::DPtr<PlainScreen>;

class ScreensTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        com::brightkeel::sdk::installSdkWiring();
        sets_.SetUpSets();
        LoadSampleFiles();
        g_screenLog.clear();
        Resize(480, 320);
        gui_ = sg::GUIController::create();
    }
    void TearDown() override {
        gui_ = nullptr;
        if (started_) com::brightkeel::sdk::Strings::release();
        com::brightkeel::sdk::BKLib::clearPauseListeners();
        sets_.TearDownSets();
        GuiTest::TearDown();
    }
    // The sample data's layouts and the screens' image sets and fonts as the SDK archive holds
    // them; names with a leading "/" are served too.
    void LoadSampleFiles() {
        namespace fs = std::filesystem;
        const auto add = [this](const fs::path& file, const std::string& name) {
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            sets_.locator_->files[name] = bytes;
            sets_.locator_->files["/" + name] = bytes;
        };
        for (const auto& e : fs::directory_iterator(fs::path(K7Q_TEST_SOURCE_DIR) / "data" / "sdk" / "gui"))
            add(e.path(), "gui/" + e.path().filename().string());
        for (const auto& e : fs::directory_iterator(fs::path(BKSDK_SAMPLE_IMAGES) / "img"))
            add(e.path(), "img/" + e.path().filename().string());
    }
    // What the SDK start does for the GUI: the shared resources, the preloaded layouts and
    // the string table from the settings.
    void Start() {
        gui_->init(sg::GUIController::screenWidth, sg::GUIController::screenHeight);
        com::brightkeel::sdk::Strings::init();
        for (const auto& [key, text] : {std::pair{"QC-T-0", "Sign in"}, {"QC-T-2", "OK"}, {"QC-T-3", "Cancel"}})
            com::brightkeel::sdk::Strings::settings->put(lang::DObjectPtr(Str(key)), lang::DObjectPtr(Str(text)));
        gui_->updateStrings();
        started_ = true;
    }
    // Start with the text entry answered by the scripted platform (FakePlatform::entered),
    // and these settings on top of the start's.
    void StartWithScriptedEntry(ApiPatch& patch, std::initializer_list<std::pair<const char*, const char*>> settings) {
        FakePlatform::reset();
        FakePlatform::install(patch);
        FakePlatform::readStringPresent = true;
        Start();
        for (const auto& [key, text] : settings)
            com::brightkeel::sdk::Strings::settings->put(lang::DObjectPtr(Str(key)), lang::DObjectPtr(Str(text)));
        gui_->updateStrings();
    }
    // The canvas and the GUI's screen size; controllers made later copy the size.
    void Resize(int32_t w, int32_t h) {
        display_->setCurrent(microedition::lcdui::DDisplayablePtr(new GuiCanvas(w, h)));
        sg::GUIController::screenWidth = w;
        sg::GUIController::screenHeight = h;
    }
    PlainScreenPtr Plain(const std::string& name, bool foreground = true) {
        return PlainScreenPtr(new PlainScreen(gui_.raw(), name, foreground));
    }
    // The stack's names, bottom first; "fader" for the fader.
    std::string Stack() const {
        std::string out;
        for (int32_t i = 0; i < gui_->controllerStack->size(); ++i) {
            lang::DObject* c = gui_->controllerStack->elementAt(i);
            if (!out.empty()) out += ",";
            if (auto* p = dynamic_cast<PlainScreen*>(c))
                out += p->name;
            else
                out += c->getClassName();
        }
        return out;
    }

    GamelibSets sets_;
    sg::GUIControllerPtr gui_;
    bool started_ = false;
};

}  // namespace qmt::test
