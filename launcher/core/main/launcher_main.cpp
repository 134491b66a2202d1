// k7q_release: the launcher program.
#include "launcher/core/config.h"
#include "launcher/core/device_wiring.h"
#include "launcher/core/loader.h"
#include "launcher/core/ui_thread.h"

int main(int argc, char** argv) {
    k7q::ConfigSetProcessArgs(argc, argv);
    k7q::DeviceWiringInstall();
    k7q::UiThreadStart();
    k7q::LoaderMain();
    k7q::UiThreadStop();
    // As on the original platform, the loader's result is not the process's.
    return 0;
}
