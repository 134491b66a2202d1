// k7q_release: the launcher program.
#include "launcher/core/config.h"
#include "launcher/core/thread_record.h"

int main(int argc, char** argv) {
    k7q::ThreadRecordCreate();
    k7q::ConfigSetProcessArgs(argc, argv);
    k7q::ConfigDeviceStart();
    k7q::ConfigLoad(nullptr, nullptr, k7q::ConfigHostFiles());
    k7q::ConfigDeviceStop();
    k7q::ThreadRecordRelease();
    return 0;
}
