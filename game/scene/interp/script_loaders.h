// The small loaders that put a result into the accumulator, and counters kept in script
// variables.
#pragma once

#include <cstdint>

namespace wymr {

void ScriptSetInt(int32_t n);
void ScriptSetBool(bool b);
// A clan index outside 1..clan count loads plain 0.
void ScriptLoadClan(int16_t n);
// The player's clan is the registry's first.
constexpr int16_t kScriptPlayerClan = 1;
// A person reference with the person's name, and the subject's sex (kept in the fraction as
// well); a person the clan lacks loads plain 0 and male wording.
void ScriptLoadPerson(int16_t clan, int16_t id);
// A tribe index outside 1..tribe count loads the plain number.
void ScriptLoadTribe(int16_t n);
// 1 and the variable decreased when it holds more than 0; else 0.
int ConsumeCounter(int16_t v);
// The four threat counters summed.
int32_t ScriptThreatTotal();

}  // namespace wymr
