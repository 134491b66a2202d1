// Dice and opposed rolls of the game rules, over the rules' one 15-bit sequence.
#pragma once

namespace wymr {

int RollDie(int n);
int RollDieOrZero(int n);
int RollDice(int count, int sides);
int RollDiceIf(int count, int sides);
// Successes among a x b trials (16-bit) that each succeed with chance (trunc(p x 10000) - 1) / 10000.
int CountSuccesses(int a, double p, int b);
// True when the first side wins; margin gets the difference of the two final rolls.
// ra and rb: a roll at or below them is rolled once more.
bool OpposedRoll(int a, int b, int& margin, int ra = 0, int rb = 0);

// Whether the player clan owns a treasure kind; the clan model installs it (absent: none).
extern bool (*ScriptTreasureOwned)(int kind);
// Fixed dice: variable 539 set and treasure 76 owned.
bool ScriptFixedDice();

}  // namespace wymr
