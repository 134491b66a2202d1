// The brackets of the audio and video devices' play and stop calls on the game's thread.
#pragma once

#include "launcher/core/errors/errors.h"
#include "launcher/media/mediadevice/media_device.h"

namespace k7q {

// Stop notifications raised inside the game's own play or stop call are delivered before the
// call returns.
class MediaCall {
public:
    MediaCall() : state_(ThreadErrorStateGet()) {
        if (!state_) return;
        outer_ = state_->mediaCall;
        state_->mediaCall = true;
    }
    ~MediaCall() {
        if (state_) state_->mediaCall = outer_;
    }
    MediaCall(const MediaCall&) = delete;
    MediaCall& operator=(const MediaCall&) = delete;

private:
    ThreadErrorState* state_;
    bool outer_ = false;
};

// The media-play flag for the length of a play call.
class PlayCall {
public:
    PlayCall() : owned_(MediaPlayBegin()) {}
    ~PlayCall() {
        if (owned_) MediaPlayEnd();
    }
    PlayCall(const PlayCall&) = delete;
    PlayCall& operator=(const PlayCall&) = delete;
    bool Owned() const { return owned_; }

private:
    bool owned_;
};

}  // namespace k7q
