// Developer traces: what the game and its libraries print about their own workings (screens
// made and shown, renders, paths asked for, the states that tests wait for). They go to the
// launcher's trace entry, which prints them only with [K7Q] SysTraceLevel 1 or more, so that a
// normal run shows the player's lines and real faults alone.
#pragma once

namespace zu {

// printf's formatting; one line, its line break optional.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zu
