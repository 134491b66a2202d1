// The game's entry, until the game shell exists: it reports its start and ends.
#include "engine/core/crt.h"

int main(int argc, char** argv) {
    zu::printf("WyMR_PC: main started, argc %d, argv[0] %s\n", argc, argv[0]);
    return 0;
}
