// groupbin_write SOURCE.txt OUTPUT.bin: writes the group described by a text source.
#include "tools/groupbin/group_writer.h"

int main(int argc, char** argv) { return groupbin::RunWriterProgram(argc, argv, "groupbin_write", groupbin::ParseGroupText); }
