// DAccelerometer: the last readings along x, y and z (m/s², resting as if upright) with
// fixed-point views. This platform has no sensor: DAccelerometerVelkaro keeps the resting
// values and its start and stop do nothing. One accelerometer is current at a time.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/object.h"

namespace qmt::microedition::sensor {

class DAccelerometer;
using DAccelerometerPtr = lang::DPtr<DAccelerometer>;

class DAccelerometer : public lang::DObject {
public:
    QMT_CLASS_NAME(DAccelerometer)

    virtual void setValues(float x, float y, float z);
    virtual void start(float rate) = 0;
    virtual void stop() = 0;
    virtual float getX() { return x_; }
    virtual float getY() { return y_; }
    virtual float getZ() { return z_; }
    // The value times 65536, truncated toward zero.
    virtual int32_t getXFixed() { return fixed(x_); }
    virtual int32_t getYFixed() { return fixed(y_); }
    virtual int32_t getZFixed() { return fixed(z_); }

    // The current accelerometer (null when none).
    static DAccelerometerPtr getInstance();
    static void setInstance(const DAccelerometerPtr& accelerometer);

private:
    static int32_t fixed(float v) { return int32_t(v * 65536.0f); }
    float x_ = 0, y_ = -9.80665f, z_ = 0;
};

class DAccelerometerVelkaro final : public DAccelerometer {
public:
    QMT_CLASS_NAME(DAccelerometerVelkaro)
    void setValues(float x, float y, float z) override { DAccelerometer::setValues(x, y, z); }
    void start(float) override {}
    void stop() override {}
};

}  // namespace qmt::microedition::sensor
