// Widgets that draw their content once into a texture: the per-frame queue of their drawing
// requests (one a frame, before the UI), the list of receivers told of a device pause and
// resume, and the registry that forwards multi-touch events to the elements that ask for them.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "game/shell/frame/deferred_calls.h"

namespace wymr {

class CRenderToTextureInterface {
public:
    CRenderToTextureInterface();
    virtual ~CRenderToTextureInterface();
    virtual void renderToTexture() = 0;
    virtual void onDevicePause() {}
    // The class word of the resume traces; receivers name themselves.
    virtual const char* resumeTraceName() const { return "Unknow"; }

    static void pauseAll();
    // Every receiver draws again (and so queues its requests).
    static void resumeAll();
    static bool isReceiver(const CRenderToTextureInterface* receiver);
    // Drops the list at the end of the game, after the last receiver; the next receiver
    // starts a new one.
    static void releaseReceiverList();
};

class CRenderToTexture {
public:
    static CRenderToTexture& instance();
    // Deletes the queue with its requests uncalled; the next instance() starts empty.
    static void release();
    CRenderToTexture() = default;
    ~CRenderToTexture();
    CRenderToTexture(const CRenderToTexture&) = delete;
    CRenderToTexture& operator=(const CRenderToTexture&) = delete;

    // Takes the holder.
    void add(PtrHolder* holder, CRenderToTextureInterface* receiver);
    // Removes the holder's requests; the caller keeps the holder.
    void cancel(PtrHolder* holder);
    // Drops and deletes every request that calls the object.
    void cancelTarget(const void* object);
    // The first request, when its receiver still lives.
    void Render();
    bool hasPending() const { return !requests_.empty(); }
    size_t size() const { return requests_.size(); }

private:
    struct Request {
        PtrHolder* holder;
        CRenderToTextureInterface* receiver;
    };
    std::list<Request> requests_;
};

class CTouchEventInterface {
public:
    CTouchEventInterface();
    virtual ~CTouchEventInterface();
    virtual void queueTouch(int32_t touchId, bool pressed, int32_t x, int32_t y, bool isMotion) = 0;
};

// The platform's touch callbacks land here (registered when the registry is made, taken back
// when it is released).
class CTouchRegistry {
public:
    static CTouchRegistry& instance();
    // Null until instance() makes the registry, and after release().
    static CTouchRegistry* existing();
    // After the last receiver is gone: one that dies later leaves the registry released.
    static void release();
    ~CTouchRegistry();
    CTouchRegistry(const CTouchRegistry&) = delete;
    CTouchRegistry& operator=(const CTouchRegistry&) = delete;
    void add(CTouchEventInterface* receiver) { receivers_.push_back(receiver); }
    void remove(CTouchEventInterface* receiver);
    void touchEvent(int32_t touchId, bool pressed, int32_t x, int32_t y);
    void touchMotion(int32_t touchId, int32_t x, int32_t y);

private:
    CTouchRegistry();
    std::vector<CTouchEventInterface*> receivers_;
};

}  // namespace wymr
