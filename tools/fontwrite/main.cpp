// font_write SOURCE.txt OUTPUT.bin: writes a group of fonts from a text source (README.md).
#include "tools/fontwrite/font_writer.h"

int main(int argc, char** argv) {
    return groupbin::RunWriterProgram(argc, argv, "font_write", &fontwrite::ParseFontText);
}
