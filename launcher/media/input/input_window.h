// Hands the window procedure the entries of the keyboard and the pointer while they run.
#pragma once

namespace k7q {

void KeyboardWindowInputInstall(bool installed);
void PointerWindowInputInstall(bool installed);

}  // namespace k7q
