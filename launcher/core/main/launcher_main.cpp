// k7q_release: the launcher program.
#include "launcher/core/thread_record.h"

int main(int argc, char** argv) {
    k7q::ThreadRecordCreate();
    k7q::ThreadRecordRelease();
    return 0;
}
