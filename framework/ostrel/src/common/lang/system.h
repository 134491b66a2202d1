// The framework's window onto the platform: named properties (from the system API, the
// device-information extension and fixed values), the clock, byte copies, timers, exit
// callbacks, keep-screen-on and alerts. Game thread only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/timer_list.h"

namespace qmt::util {
class DCallBack;
}

namespace qmt::lang {

class DSystem {
public:
    static DStringPtr getProperty(const DStringPtr& key);
    static int32_t getPropertyInt(const DStringPtr& key);
    static int64_t getPropertyLong(const DStringPtr& key);
    static DbyteArrayPtr getPropertyBytes(const DStringPtr& key);
    static void setProperty(const DStringPtr& key, const DStringPtr& value);
    static int64_t currentTimeMillis(bool utc);
    static void arraycopy(const DbyteArrayPtr& source, int32_t sourcePos, const DbyteArrayPtr& dest, int32_t destPos,
                          int32_t length);
    static int32_t getPlatformType();
    // Cached after the first question.
    static int32_t getGLVersionMajor();
    static int32_t setTimer(DTimerFunction function, void* userData, int32_t periodMs, bool startNow);
    static void cancelTimer(int32_t id);
    static void addExitCallback(const DPtr<util::DCallBack>& callback);
    static void releaseStatics();
    // Without the dialog extension the message goes to the error display and the callback
    // is not called; else the callback gets the pressed button's index as a DInteger.
    static void alert(const DStringPtr& title, const DStringPtr& message, const DStringArrayPtr& buttons,
                      const DPtr<util::DCallBack>& callback);
    static void showErrorText(const DStringPtr& text);

private:
    static void keepScreenOnTask(DObject*);
    static void onDialogResult(int32_t dialogId, int32_t button);
};

}  // namespace qmt::lang
