// group_join OUTPUT.bin KIND:SOURCE.txt...: one resource group from the text sources of the
// group, UI and font writers, so that the game's groups hold their textures, stylesheets,
// templates and fonts side by side.
#include "tools/fontwrite/font_writer.h"
#include "tools/uires/uires.h"

int main(int argc, char** argv) {
    const std::vector<groupbin::GroupPartKind> kinds = {
        {"group", &groupbin::ParseGroupText},
        {"ui",
         [](std::string_view text, groupbin::Group* group, std::string* error) {
             uires::Resources res;
             return uires::ParseText(text, &res, error) && uires::BuildGroup(res, group, error);
         }},
        {"fonts", &fontwrite::ParseFontText},
    };
    return groupbin::RunJoinProgram(argc, argv, "group_join", kinds);
}
