// The reference for an idle screen: a plain GL ES 2 program that draws the menu's background
// JPEG as one full-screen textured quad at the display's refresh, 60 frames a second, paced by
// the clock (a server without refresh, such as Xvfb, does not pace the swap), for the seconds.
//   quad_at_60 picture.jpg width height seconds
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "bench/reference/plain_gl.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s picture.jpg width height seconds\n", argv[0]);
        return 2;
    }
    plain::Window window;
    plain::Picture picture;
    if (!plain::DecodeJpeg(argv[1], &picture) || !window.Open(std::atoi(argv[2]), std::atoi(argv[3]))) return 1;
    window.Upload(picture);
    constexpr long kFrameNs = 1000000000L / 60;
    timespec next{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    end = next;
    end.tv_sec += std::atoi(argv[4]);
    for (;;) {
        if (!window.Present()) return 1;
        next.tv_nsec += kFrameNs;
        if (next.tv_nsec >= 1000000000L) next.tv_nsec -= 1000000000L, ++next.tv_sec;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > end.tv_sec || (now.tv_sec == end.tv_sec && now.tv_nsec >= end.tv_nsec)) break;
        // A frame late by more than an interval starts the count again from now.
        const long late = (now.tv_sec - next.tv_sec) * 1000000000L + (now.tv_nsec - next.tv_nsec);
        if (late > kFrameNs) next = now;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    return 0;
}
