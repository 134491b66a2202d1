#include "sdk/guilib/gui_action.h"

#include "framework/ostrel/src/common/lang/pool.h"
#include "sdk/guilib/gui_engine.h"

namespace qmt::guilib {

namespace {
lang::FixedSizePool* g_guiActionPool;
}  // namespace

GUIAction::GUIAction(int32_t type, int32_t value, const lang::DObjectPtr& argument, GUIActionCallback callback)
    : type(type), value(value), argument(argument), callback(callback) {}

void* GUIAction::operator new(size_t size) {
    if (size != sizeof(GUIAction)) return lang::DObject::operator new(size);
    return lang::lazyPool(g_guiActionPool, static_cast<int>(sizeof(GUIAction)), kPoolBlocksPerChunk,
                          kPoolChunksUpFront)
        .allocate();
}

void GUIAction::operator delete(void* p, size_t size) {
    if (size != sizeof(GUIAction)) return lang::DObject::operator delete(p);
    // After the framework's shutdown pass the pool and its blocks are gone already.
    if (g_guiActionPool) g_guiActionPool->free(p);
}

int GUIAction::pooledBlocksInUse() { return g_guiActionPool ? g_guiActionPool->blocksInUse() : 0; }

void GUIAction::post(const GUIWidgetPtr& from, int32_t event, const lang::DObjectPtr& activationRecord,
                     GUIActionCallback fallback) {
    GUIActionPtr copy(new GUIAction(type, value, argument, callback));
    copy->source = source ? source : from;
    copy->activation = activationRecord ? activationRecord : activation;
    copy->eventId = event;
    if (!copy->callback) copy->callback = fallback;
    GUIEngine::getInstance()->postAction(copy);
    if (next) next->post(from, event, activationRecord, fallback);
}

void GUIAction::append(const GUIActionPtr& action) {
    GUIAction* last = this;
    while (last->next) last = last->next.raw();
    // An action already in this chain, or a chain that leads back into it, would close a loop
    // that post follows without end: it stays bound once.
    for (GUIAction* a = action.raw(); a; a = a->next.raw())
        if (a == last) return;
    last->next = action;
}

bool GUIAction::execute() { return callback ? callback(GUIActionPtr(this)) : false; }

}  // namespace qmt::guilib
