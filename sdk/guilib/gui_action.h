// Actions: the unit of work that an event posts. A widget binds chains of actions to event
// ids; firing posts a fresh copy of every action of the chain to the engine's queue, and the
// frame drains the queue later. Copies are made by the thousand, so actions of exactly this
// class come from one process-wide block pool (other sizes from the ordinary allocator).
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ostrel/src/common/lang/object.h"

namespace qmt::guilib {

class GUIWidget;
using GUIWidgetPtr = lang::DPtr<GUIWidget>;
class GUIAction;
using GUIActionPtr = lang::DPtr<GUIAction>;

// Run first when the action leaves the queue; true consumes the action.
using GUIActionCallback = bool (*)(const GUIActionPtr& action);

class GUIAction : public lang::DObject {
public:
    static constexpr int kPoolBlocksPerChunk = 128;
    static constexpr int kPoolChunksUpFront = 2;

    GUIAction(int32_t type, int32_t value, const lang::DObjectPtr& argument, GUIActionCallback callback);
    QMT_CLASS_NAME(GUIAction)

    // Queues a copy of this action and of every action chained after it, in chain order.
    virtual void post(const GUIWidgetPtr& source, int32_t eventId, const lang::DObjectPtr& activation,
                      GUIActionCallback callback);
    // Appends the action (which may start a chain itself) after the last of this chain.
    void append(const GUIActionPtr& action);
    // The callback's answer, false without one.
    bool execute();

    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    // Blocks of the action pool in use (0 before the pool exists).
    static int pooledBlocksInUse();

    int32_t type;
    int32_t value;
    lang::DObjectPtr argument;
    GUIActionCallback callback;
    GUIWidgetPtr source;
    int32_t eventId = 0;
    lang::DObjectPtr activation;
    GUIActionPtr next;
};

// One entry of a screen's handler table: what a named handler of a layout file binds.
class GUIEventParams final : public lang::DObject {
public:
    GUIEventParams(int32_t type, int32_t value, const lang::DObjectPtr& argument)
        : type(type), value(value), argument(argument) {}
    QMT_CLASS_NAME(GUIEventParams)

    int32_t type;
    int32_t value;
    lang::DObjectPtr argument;
};
using GUIEventParamsPtr = lang::DPtr<GUIEventParams>;

}  // namespace qmt::guilib
