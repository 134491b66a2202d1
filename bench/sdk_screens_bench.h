// What the SDK screen benchmarks share: the sample layouts, fonts and skins served by name
// (with and without a leading "/") as the SDK's resources, pixel images, and a GUI started
// for a screen size with its engine, layouts and string table made afresh.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "bench/gui_bench_display.h"
#include "sdk/app/sdk_wiring.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/screens/gui_controller.h"
#include "tests/sdk/gamelib/gamelib_support.h"

namespace bench {

class SdkScreensBench {
public:
    SdkScreensBench() : files_(new qmt::test::MapLocator) {
        // The news list's maker and the other services the screens ask the SDK's wiring for.
        com::brightkeel::sdk::installSdkWiring();
        namespace fs = std::filesystem;
        for (const auto& [folder, prefix] : {std::pair{fs::path(K7Q_SOURCE_DIR) / "data/sdk/gui", "gui/"},
                                             {fs::path(BKSDK_SAMPLE_IMAGES) / "img", "img/"}})
            for (const auto& e : fs::directory_iterator(folder)) {
                std::ifstream in(e.path(), std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(in)), {});
                files_->files[prefix + e.path().filename().string()] = bytes;
                files_->files["/" + std::string(prefix) + e.path().filename().string()] = bytes;
            }
        com::brightkeel::sdk::BKLib::resourceLocator = qmt::io::DResourceLocatorPtr(files_.raw());
        qmt::microedition::lcdui::DImage::setFactory(
            qmt::microedition::lcdui::DImageFactoryPtr(new qmt::test::PixelFactory));
    }
    ~SdkScreensBench() {
        com::brightkeel::sdk::BKLib::clearPauseListeners();
        com::brightkeel::sdk::BKLib::resourceLocator = nullptr;
        qmt::microedition::lcdui::DImage::clearFactory();
        files_ = nullptr;
        qmt::guilib::GUIEngine::shutdown();
    }

    com::brightkeel::sdk::gui::GUIControllerPtr startGui(int32_t w, int32_t h) {
        namespace sg = com::brightkeel::sdk::gui;
        display_.resize(w, h);
        sg::GUIController::screenWidth = w;
        sg::GUIController::screenHeight = h;
        sg::GUIControllerPtr gui = sg::GUIController::create();
        gui->init(w, h);
        // Label texts are string-table keys, resolved once a table exists.
        gui->updateStrings();
        gui->preloadResources();
        return gui;
    }

private:
    // Made first and gone last: the display lives on the heap that its table binds.
    GuiBenchDisplay display_;
    qmt::lang::DPtr<qmt::test::MapLocator> files_;
};

}  // namespace bench
