#include "framework/ostrel/src/common/lang/system.h"

#include <cstdlib>

#include "engine/core/api.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "framework/ostrel/src/common/util/vector.h"

namespace qmt::lang {
namespace {

bool g_keepScreenOn = false;
int64_t g_lastBacklightMs = 0;
util::DVectorPtr g_exitCallbacks;
bool g_shutDown = false;

struct FixedText {
    const char16_t* key;
    const char* value;
};
constexpr FixedText kFixedTexts[] = {
    {u"file.separator", "/"},  {u"app.respath", "ram:/"}, {u"app.fullpath", "rom:/"},
    {u"archive.name", "game.dat"}, {u"archive.password", ""}, {u"device.raw.path", "raw://"},
    {u"hardware.multisampling", "false"},
};

struct FixedInt {
    const char16_t* key;
    int32_t value;
};
constexpr FixedInt kFixedInts[] = {
    {u"graphics.accelerated", 1}, {u"sound.stereo", 1},          {u"sound.bps", 16},
    {u"sound.frequency", 44100},  {u"sound.frequency.1", 22050}, {u"sound.frequency.2", 16000},
    {u"sound.sfx_channels", 16},  {u"sound.music_channels", 16}, {u"sound.buffer_size", 300},
    {u"platform.network", -1},    {u"hardware.multisampling", 0},
};

const DString& checked(const DStringPtr& key) {
    if (!key) throwNullPointerException("DSystem");
    return *key;
}

lang::WeakDelegate keepScreenOnDelegate(void (*task)(DObject*)) { return {nullptr, task, 0}; }

}  // namespace

DStringPtr DSystem::getProperty(const DStringPtr& keyPtr) {
    const DString& key = checked(keyPtr);
    for (const FixedText& row : kFixedTexts)
        if (key.equals(row.key)) return DStringPtr(new DString(row.value));
    if (key.equals(u"dui") || key.equals(u"platform.network")) throwException(DUnsupportedOperationException);
    if (key.equals(u"system.language")) return DStringPtr(new DString("en"));
    if (key.equals(u"microedition.locale")) return DStringPtr(new DString("en_GB"));
    if (key.equals(u"system.keepscreenon")) return DStringPtr(new DString(g_keepScreenOn ? "true" : "false"));
    return nullptr;
}

int32_t DSystem::getPropertyInt(const DStringPtr& keyPtr) {
    const DString& key = checked(keyPtr);
    for (const FixedInt& row : kFixedInts)
        if (key.equals(row.key)) return row.value;
    if (key.equals(u"platform.type")) return getPlatformType();
    if (key.equals(u"game.heap_size")) return zu::api::k7qMemoryGetInt(1);
    if (key.equals(u"input.precise_touches") || key.equals(u"input.softkeys") || key.equals(u"input.qwerty"))
        throwException(DUnsupportedOperationException);
    return -1;
}

int64_t DSystem::getPropertyLong(const DStringPtr& key) {
    checked(key);
    return -1;
}

void DSystem::setProperty(const DStringPtr& key, const DStringPtr& value) {
    if (!key || !key->equals(u"system.keepscreenon")) return;
    util::DTaskScheduler* scheduler = util::DTaskScheduler::getInstance();
    if (value && value->equals(u"true")) {
        g_keepScreenOn = true;
        zu::api::k7qDeviceBacklightOn();
        if (scheduler) scheduler->addTask(keepScreenOnDelegate(&keepScreenOnTask), 1, false, false);
    } else {
        g_keepScreenOn = false;
        if (scheduler) scheduler->removeTask(keepScreenOnDelegate(&keepScreenOnTask));
    }
}

void DSystem::keepScreenOnTask(DObject*) {
    int64_t now = zu::api::k7qTimerGetMs();
    if (std::llabs(now - g_lastBacklightMs) < 500) return;
    g_lastBacklightMs = now;
    zu::api::k7qDeviceBacklightOn();
}

int64_t DSystem::currentTimeMillis(bool utc) { return utc ? zu::api::k7qTimerGetUTC() : zu::api::k7qTimerGetMs(); }

void DSystem::arraycopy(const DbyteArrayPtr& source, int32_t sourcePos, const DbyteArrayPtr& dest, int32_t destPos,
                        int32_t length) {
    if (!source || !dest) throwNullPointerException("DSystem");
    if (sourcePos < 0 || destPos < 0 || length < 0 || sourcePos > source->length() || destPos > dest->length())
        throwException(DIndexOutOfBoundsException);
    if (length > dest->length() - destPos) length = dest->length() - destPos;
    // A short source raises rather than copying less than asked.
    if (length > source->length() - sourcePos) throwException(DArrayIndexOutOfBoundsException);
    signed char* to = dest->data() + destPos;
    const signed char* from = source->data() + sourcePos;
    if (source.raw() == dest.raw()) {
        std::vector<signed char> copy(from, from + length);
        std::copy(copy.begin(), copy.end(), to);
    } else {
        std::copy(from, from + length, to);
    }
}

int32_t DSystem::getPlatformType() {
    switch (zu::api::k7qDeviceGetInt(0)) {
        case 3: return 1;
        case 4: return 2;
        case 13: return 11;
        case 14: return 6;
        case 18: return 8;
        case 23: return 10;
        case 25: return 13;
        case 26: return 12;
        default: return 0;
    }
}

int32_t DSystem::setTimer(DTimerFunction function, void* userData, int32_t periodMs, bool startNow) {
    return DTimerList::getInstance()->addTimer(function, userData, periodMs, startNow);
}

void DSystem::cancelTimer(int32_t id) {
    if (id < 0) return;
    DTimerList::getInstance()->removeTimer(id);
}

void DSystem::addExitCallback(const DPtr<util::DCallBack>& callback) {
    if (g_shutDown) throwException(DIllegalStateException);
    if (!g_exitCallbacks) g_exitCallbacks = new util::DVector(64);
    g_exitCallbacks->addElement(DObjectPtr(callback.raw()));
}

void DSystem::releaseStatics() {
    if (g_shutDown) return;
    g_shutDown = true;
    if (g_exitCallbacks) {
        int n = g_exitCallbacks->size();
        for (int i = 0; i < n; ++i) static_cast<util::DCallBack*>(g_exitCallbacks->elementAt(i))->call();
    }
    g_exitCallbacks = nullptr;
}

}  // namespace qmt::lang
