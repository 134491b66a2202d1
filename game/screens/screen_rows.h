// The rows of the screen table that the screens of this folder fill.
#pragma once

namespace wymr {

// The Mythwalk (kind 104) and the myth reader (kind 105).
void RegisterReaderAndStoryScreens();

}  // namespace wymr
