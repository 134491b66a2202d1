// The framework's window onto the platform: named properties, the clock, byte copies,
// timers, exit callbacks and keep-screen-on. Game thread only.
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
    static void setProperty(const DStringPtr& key, const DStringPtr& value);
    static int64_t currentTimeMillis(bool utc);
    static void arraycopy(const DbyteArrayPtr& source, int32_t sourcePos, const DbyteArrayPtr& dest, int32_t destPos,
                          int32_t length);
    static int32_t getPlatformType();
    static int32_t setTimer(DTimerFunction function, void* userData, int32_t periodMs, bool startNow);
    static void cancelTimer(int32_t id);
    static void addExitCallback(const DPtr<util::DCallBack>& callback);
    static void releaseStatics();

private:
    static void keepScreenOnTask(DObject*);
};

}  // namespace qmt::lang
