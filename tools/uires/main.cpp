// uires SOURCE.txt OUTPUT.bin: writes the UI resources of a text source as a group binary.
#include "tools/uires/uires.h"

int main(int argc, char** argv) {
    return groupbin::RunWriterProgram(argc, argv, "uires", [](std::string_view text, groupbin::Group* group, std::string* error) {
        uires::Resources res;
        return uires::ParseText(text, &res, error) && uires::BuildGroup(res, group, error);
    });
}
