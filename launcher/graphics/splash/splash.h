// Splash screens shown by the loader before the game module runs: screens behind one
// interface in a first-in first-out queue that owns them; a screen is shown when it reaches
// the front and stays until its minimum time has run out. The application's screen draws
// the JPEG picture that the SplashScreen settings name, chosen by size, scaled and aligned
// over an optional background colour. Everything runs on the loader's thread; no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace k7q {

// Runs out when more than the duration has passed since the first start (milliseconds of
// k7qTimerGetMs, signed).
struct SplashTimer {
    bool started = false;
    int64_t startMs = 0;
    int64_t durationMs = 0;

    void Start();
    bool RunOut() const;
};

// What the application's splash shows its picture and reads the keys with: the media devices
// above the graphics, handed over by the composition root at start-up. Without them no
// picture is shown and no key is read.
struct SplashMedia {
    // Leaves the sizes alone when the bytes are no JPEG picture.
    void (*jpegSize)(const void* bytes, uint32_t length, int32_t* width, int32_t* height);
    bool (*jpegSupported)();
    // The picture scaled into the rectangle of the surface, shown once.
    void (*showPicture)(const void* bytes, uint32_t length, int32_t x, int32_t y, int32_t width, int32_t height);
    void (*keyboardUpdate)();
};
void SplashSetMedia(const SplashMedia& media);
const SplashMedia& SplashMediaGet();

class k7qISplashScreen {
public:
    virtual void show() = 0;
    virtual ~k7qISplashScreen() = default;
    // The minimum time has run out and the screen is not inside show.
    virtual bool isDone() const { return !busy && timer.RunOut(); }
    virtual void update() {}

    SplashTimer timer;
    bool busy = false;
};

class k7qSplashScreenApp : public k7qISplashScreen {
public:
    k7qSplashScreenApp(const char* fileList, bool hasBackground, uint8_t red, uint8_t green, uint8_t blue,
                       int64_t minTimeMs);
    void show() override;
    ~k7qSplashScreenApp() override = default;

    const std::string& FileList() const { return files_; }
    bool HasBackground() const { return hasBackground_; }

private:
    std::string files_;
    bool hasBackground_;
    uint8_t red_, green_, blue_;
};

// The entry of SplashScreenFile whose SplashScreenWidth and SplashScreenHeight lie nearest to
// the target size; the earlier entry wins a tie.
struct SplashChoice {
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    int64_t bestDistance = 0;
    int32_t bestWidth = 0;
    int32_t bestHeight = 0;
    std::string bestFile;
};
void SplashChoose(const char* fileList, SplashChoice* choice);

// Where a w x h picture goes on a W x H surface under SplashScreenScale and the alignments.
struct SplashPlacement {
    int32_t x, y, width, height;
};
SplashPlacement SplashPlace(int32_t w, int32_t h, int32_t surfaceWidth, int32_t surfaceHeight);

// The application's screen, or null when neither a picture nor a background is set.
k7qISplashScreen* SplashAppCreate();

// The queue (created on first use, kept until the process ends).
class SplashQueue;
SplashQueue& SplashQueueGet();
void SplashQueuePush(k7qISplashScreen* screen);
void SplashQueueAdvance();
size_t SplashQueueCount();
k7qISplashScreen* SplashQueueFront();

// For the loader, in this order.
void SplashPrepare();
void SplashQueueBuild();
void SplashQueueUpdate();
void SplashQueueRun();

// Forgets that this process has prepared and built its splash and empties the queue, as for a
// fresh process (tests run many loader passes in one).
void SplashProcessReset();

}  // namespace k7q
