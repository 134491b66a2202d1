/*
 * Stores the three readings as given, with no range check, and keeps the current accelerometer in
 * one file-wide holder that setInstance overwrites and getInstance reads; setting null leaves none
 * current.
 */
#include "framework/ostrel/src/velkaro/microedition/sensor/accelerometer.h"

#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"

namespace qmt::microedition::sensor {

namespace {
lcdui::Lasting<DAccelerometerPtr> g_holder;
DAccelerometerPtr& g_accelerometer = *g_holder;
}

void DAccelerometer::setValues(float x, float y, float z) {
    x_ = x;
    y_ = y;
    z_ = z;
}

DAccelerometerPtr DAccelerometer::getInstance() { return g_accelerometer; }
void DAccelerometer::setInstance(const DAccelerometerPtr& accelerometer) { g_accelerometer = accelerometer; }

}  // namespace qmt::microedition::sensor
