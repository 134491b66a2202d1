// A test or benchmark program that links the launcher is its own composition root: the system
// API table's functions are handed to the core before main (the table only copies pointers).
// The devices and built-in extensions stay unwired: a fixture that wants them calls
// DeviceWiringInstall (which hands the table over as well), and others register fakes.
#include "launcher/app/device_wiring.h"

namespace {

const bool kSystemApiFunctionsInstalled = (k7q::SystemApiFunctionsInstall(), true);

}  // namespace
