// Small shared records of the SDK screens: Button, a serialisable button (id, caption,
// picture; its flag is not written); Command, a named command that a window hands out; and
// TouchSpeedometr, the pointer speed that kinetic scrolling decays after a release.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/async_image.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/gui.h"

namespace com::brightkeel::sdk::gui {

class Button : public lang::DObject {
public:
    explicit Button(bool flag = false) : flag(flag) {}
    Button(const lang::DStringPtr& id, const lang::DStringPtr& caption, const AsyncImagePtr& image)
        : id(id), caption(caption), image(image) {}
    QMT_CLASS_NAME(Button)

    virtual bool getFlag() { return flag; }
    // id and caption masked, a has-image byte, then the picture's record.
    virtual void write(const DataOutputStreamExPtr& out);
    // The picture keeps its value when the stream holds none.
    virtual Button* read(const DataInputStreamExPtr& in);

    lang::DStringPtr id;
    lang::DStringPtr caption;
    AsyncImagePtr image;
    bool flag = false;
};

// The caller's array of records (buttons, text fields): null stays null;
// DIllegalArgumentException for an object that is no array.
lang::DObjectArrayPtr recordArray(const lang::DObjectPtr& object);
// Slot i as a record of class T: null for an empty slot; DIllegalArgumentException for another
// class, DIndexOutOfBoundsException outside the array.
template <class T>
lang::DPtr<T> recordAt(const lang::DObjectArrayPtr& array, int32_t index) {
    lang::DObject* slot = array[index].raw();
    if (!slot) return nullptr;
    auto* record = dynamic_cast<T*>(slot);
    if (!record) lang::throwException(lang::DIllegalArgumentException);
    return lang::DPtr<T>(record);
}

// (argument) -> handled.
using CommandAction = lang::WeakDelegateOf<bool(const lang::DObjectPtr&)>;

class Command : public lang::DObject {
public:
    explicit Command(CommandAction action) : action(action) {}
    QMT_CLASS_NAME(Command)

    // DIllegalStateException for an empty action; DNullWeakPointerException for a dead target.
    virtual bool execute(const lang::DObjectPtr& argument);

    CommandAction action;
};

class TouchSpeedometr : public lang::DObject {
public:
    QMT_CLASS_NAME(TouchSpeedometr)

    // Types 0 pressed, 1 released, 2 dragged; any other resets.
    void onPointer(int32_t type, int32_t x, int32_t y);
    void update(int64_t elapsedMs);
    Point getSpeed() const { return {speedX, speedY}; }

    int32_t speedX = 0, speedY = 0;
    float decay = 0.4f;
    bool tracking = false;
    int32_t currentX = 0, currentY = 0;
    int32_t previousX = 0, previousY = 0;

private:
    void reset();
};
using TouchSpeedometrPtr = lang::DPtr<TouchSpeedometr>;

}  // namespace com::brightkeel::sdk::gui
