/*
 * Gives the screens their small helpers: unpacking a record array, streaming a button, running a
 * command and measuring pointer speed. For the speed, onPointer() only notes positions, while
 * update() turns them into units per second and lets the speed fade once the pointer is released.
 */
#include "sdk/screens/sdk_buttons.h"

#include <algorithm>
#include <cmath>

#include "framework/ostrel/src/common/lang/exception.h"

namespace com::brightkeel::sdk::gui {

lang::DObjectArrayPtr recordArray(const lang::DObjectPtr& object) {
    if (!object) return nullptr;
    auto* array = dynamic_cast<lang::DObjectArray*>(object.raw());
    // Only null counts as "no records"; an object of another type is an error.
    if (!array) lang::throwException(lang::DIllegalArgumentException);
    return lang::DObjectArrayPtr(array);
}

void Button::write(const DataOutputStreamExPtr& out) {
    out->writeMaskedString(id);
    out->writeMaskedString(caption);
    // The flag tells read() whether an image follows. Both methods must keep the same order of
    // fields.
    out->writeByte(image ? 1 : 0);
    if (image) image->write(out);
}

Button* Button::read(const DataInputStreamExPtr& in) {
    id = in->readMaskedString();
    caption = in->readMaskedString();
    if (in->readBoolean()) image = AsyncImage::readFrom(in);
    return this;
}

bool Command::execute(const lang::DObjectPtr& argument) {
    // Throwing here means that a false result comes from the action itself.
    if (!action.isSet()) lang::throwException(lang::DIllegalStateException);
    return action.invoke(argument);
}

void TouchSpeedometr::reset() {
    speedX = speedY = 0;
    currentX = currentY = previousX = previousY = 0;
    tracking = false;
}

void TouchSpeedometr::onPointer(int32_t type, int32_t x, int32_t y) {
    switch (type) {
        case 0:
            speedX = speedY = 0;
            currentX = previousX = x;
            currentY = previousY = y;
            tracking = true;
            break;
        case 1:
            // An end without a start carries no usable positions, so everything is cleared.
            if (!tracking) return reset();
            currentX = x;
            currentY = y;
            tracking = false;
            break;
        case 2:
            if (tracking) {
                currentX = x;
                currentY = y;
            }
            break;
        default: reset(); break;
    }
}

void TouchSpeedometr::update(int64_t elapsedMs) {
    // The lower bound prevents a division by zero; a longer pause counts as 100 ms.
    const int64_t dt = std::clamp<int64_t>(elapsedMs, 1, 100);
    if (tracking) {
        const auto average = [dt](int32_t speed, int32_t from, int32_t to) {
            // Moving from 100 to 110 in 20 ms is 500 per second; averaged with an old speed of 0
            // it gives 250, and 375 after the next equal step. The 64-bit difference keeps the
            // product from overflowing.
            const int64_t step = (static_cast<int64_t>(to) - from) * 1000 / dt;
            return static_cast<int32_t>((speed + step) / 2);
        };
        speedX = average(speedX, previousX, currentX);
        speedY = average(speedY, previousY, currentY);
        previousX = currentX;
        previousY = currentY;
        return;
    }
    if (speedX == 0 && speedY == 0) return;
    // decay is the share of speed left after one second: 0.5 over 100 ms gives about 0.933, so
    // 1000 drops to 933. The cut to whole numbers below lets a small speed reach 0.
    const float factor = std::pow(decay, static_cast<float>(dt) / 1000.0f);
    if (speedX != 0) speedX = static_cast<int32_t>(static_cast<float>(speedX) * factor);
    if (speedY != 0) speedY = static_cast<int32_t>(static_cast<float>(speedY) * factor);
}

}  // namespace com::brightkeel::sdk::gui
