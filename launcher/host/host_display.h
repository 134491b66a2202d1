// The host's display, asked through the window system: without a display it answers
// the headless surface size.
#pragma once

namespace k7q::host {

constexpr int kHeadlessWidth = 1024;
constexpr int kHeadlessHeight = 768;

void QueryPrimaryDisplaySize(int* width, int* height);

}  // namespace k7q::host
