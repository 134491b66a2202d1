// k7q_release: the launcher program.
#include "launcher/core/config/config.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/loader/loader.h"
#include "launcher/core/threads/ui_thread.h"

// The launcher's exported entry: instance, previous instance, command line and show flag,
// as the platform's process entry took them. The command line is read from the process
// arguments instead, which main() records before calling it.
extern "C" __attribute__((visibility("default"))) int Main(void* instance, void* previous, const char* commandLine,
                                                           int show) {
    k7q::DeviceWiringInstall();
    k7q::UiThreadStart();
    k7q::LoaderMain();
    k7q::UiThreadStop();
    // As on the original platform, a module's exit value is not the process's; but a run
    // that found nothing to run has failed.
    return k7q::LoaderRanNothing() ? 1 : 0;
}

int main(int argc, char** argv) {
    k7q::ConfigSetProcessArgs(argc, argv);
    return Main(nullptr, nullptr, nullptr, 1);
}
