// wxs_check: loads a layout file through the GUI library's loader and reports its first
// fault (see README.md).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/wxs/heap_only_api.h"
#include "tools/wxs/wxs_check.h"

namespace {

bool ReadWhole(const std::string& path, std::string* out) {
    // Binary mode keeps line ends and other bytes as they are in the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    // An empty file puts nothing into text, which still gives an empty string, so the result is
    // true. Only a file that can't be opened gives false.
    text << in.rdbuf();
    *out = text.str();
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: wxs_check [--name RESOURCE] [--screen NAME] [--size WxH] [--font NAME]...\n"
                 "                 [--image-set NAME=TABLE]... [--file NAME=PATH]... LAYOUT\n");
    // Exit code 2 is for a bad command line; 1 is for a file that can't be read or a layout with a
    // fault.
    return 2;
}

// "NAME=PATH" into the map, the file's bytes under the name.
bool AddNamedFile(const char* arg, std::map<std::string, std::string>& files) {
    // Splits at the first "=", so "a=b=c" is the name "a" with the path "b=c".
    const char* eq = std::strchr(arg, '=');
    if (!eq) return false;
    std::string bytes;
    if (!ReadWhole(eq + 1, &bytes)) {
        std::fprintf(stderr, "wxs_check: cannot read %s\n", eq + 1);
        return false;
    }
    // A name given twice keeps the bytes of the last file.
    files[std::string(arg, size_t(eq - arg))] = bytes;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    wxs::CheckSetup setup;
    std::string name, path, screen;
    bool defaultFonts = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that ends the command line has no value, so it matches none of the option
        // branches and, as it starts with "--", ends in Usage.
        const bool hasValue = i + 1 < argc;
        if (arg == "--name" && hasValue) {
            name = argv[++i];
        } else if (arg == "--screen" && hasValue) {
            screen = argv[++i];
        } else if (arg == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &setup.screenWidth, &setup.screenHeight) != 2) return Usage();
        } else if (arg == "--font" && hasValue) {
            // The first --font drops the default fonts from the setup; later ones add to the list.
            if (defaultFonts) setup.fonts.clear();
            defaultFonts = false;
            setup.fonts.push_back(argv[++i]);
        } else if (arg == "--image-set" && hasValue) {
            if (!AddNamedFile(argv[++i], setup.imageSets)) return Usage();
        } else if (arg == "--file" && hasValue) {
            if (!AddNamedFile(argv[++i], setup.files)) return Usage();
        } else if (arg.rfind("--", 0) != 0 && path.empty()) {
            // Takes one layout path; a second plain word falls through to Usage.
            path = arg;
        } else {
            return Usage();
        }
    }
    if (path.empty()) return Usage();
    if (name.empty()) name = path;
    // Without --screen the resource name is tried, and finding no screen is then no error: needs
    // stays null and is passed on like that. A name given with --screen must exist.
    const wxs::ScreenNeeds* needs = wxs::FindScreen(screen.empty() ? name : screen);
    if (!screen.empty() && !needs) {
        std::fprintf(stderr, "wxs_check: no SDK screen %s\n", screen.c_str());
        return 2;
    }
    std::string text;
    if (!ReadWhole(path, &text)) {
        std::fprintf(stderr, "wxs_check: cannot read %s\n", path.c_str());
        return 1;
    }
    // Has to come before CheckLayout, since the code it runs gets its memory through this table.
    wxs::BindHeapOnlyApi();
    const wxs::CheckResult result = wxs::CheckLayout(name, text, setup, needs);
    if (result.ok) return 0;
    // The word " at " appears only when the fault has a path inside the layout.
    std::fprintf(stderr, "%s: %s%s%s\n", path.c_str(), result.message.c_str(), result.path.empty() ? "" : " at ",
                 result.path.c_str());
    return 1;
}
