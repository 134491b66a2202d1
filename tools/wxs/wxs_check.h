// Checks a layout file by loading it through the GUI library's own loader, as an SDK screen
// does: a malformed file, the first exception of building (with the path of the element
// that raised it) or, for a known screen, a variable or handler that its controller looks
// up and the file lacks. The module's table must be bound first (the program's main and the
// test environments do it); the loader's cache and locator are restored afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wxs {

// What a screen's controller finds in its layout by name.
struct ScreenNeeds {
    std::string screen;  // the controller, such as "DialogWidgetController"
    std::string layout;  // its resource name, such as "gui/dialogPanel.wxs"
    std::vector<std::string> variables;
    std::vector<std::string> handlers;
};

// The SDK screens' layouts; each screen adds its row.
const std::vector<ScreenNeeds>& SdkScreens();
// By the controller's name or by its layout's.
const ScreenNeeds* FindScreen(const std::string& name);

struct CheckSetup {
    int32_t screenWidth = 480, screenHeight = 800;
    // Names in the font table (a "/" is put in front where missing).
    std::vector<std::string> fonts = {"/img/DroidSans", "/img/QCMain", "/img/QCHeadlineRed",
                                      "/img/QCHeadlineRed_Bold", "/img/QCLogoCounter"};
    // Image sets by the name the layout gives them, each with its name table as the image-set
    // writer writes it ("name=index" lines).
    std::map<std::string, std::string> imageSets;
    // Further resources the layout opens (pictures), by name.
    std::map<std::string, std::string> files;
};

struct CheckResult {
    bool ok = true;
    std::string message;
    // "/resource/object[1]/pos[1]": the element that raised, by name and place among the
    // siblings of that name; empty when the fault has no element.
    std::string path;
};

// Without a screen every handler name the file uses is taken as known.
CheckResult CheckLayout(const std::string& name, const std::string& text, const CheckSetup& setup,
                        const ScreenNeeds* screen);

}  // namespace wxs
