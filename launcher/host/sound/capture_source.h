// Sound capture: a source of mono signed 16-bit samples at one rate, read in whole buffers
// on the thread that records. ALSA's default capture device in the product; tests bring
// sources of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace k7q::host {

class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    // Begins capturing; false when the device refuses.
    virtual bool Start() = 0;
    // Fills all count samples; false when the device fails or after Interrupt.
    virtual bool Read(int16_t* samples, size_t count) = 0;
    // From any thread: a Read in progress, and every later one, answers false within a
    // few milliseconds.
    virtual void Interrupt() = 0;
};

// Opens a capture device for rate Hz; null when there is none.
using CaptureOpenFn = std::unique_ptr<CaptureSource> (*)(int32_t rate);

// The default ALSA capture device.
std::unique_ptr<CaptureSource> CaptureOpenAlsa(int32_t rate);

}  // namespace k7q::host
