/*
 * Rolls dice for the rules by reducing ScriptRand draws to 1..n. The sums and the opposed roll
 * build on RollDie, whose results of 0 and 1 for small dice use no draw, so the arguments decide
 * how far the shared random sequence moves.
 */
#include "game/scene/dice/dice.h"

#include <cstdint>

#include "game/scene/random/script_random.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

bool (*ScriptTreasureOwned)(int kind) = nullptr;

bool ScriptFixedDice() { return ScriptVars[kVarAverageDie].IsTrue() && ScriptTreasureOwned && ScriptTreasureOwned(76); }

int RollDie(int n) {
    if (n <= 0) return 0;
    if (n == 1) return 1;
    return ScriptRand() % n + 1;
}

int RollDieOrZero(int n) { return RollDie(n); }

int RollDice(int count, int sides) {
    // More than 100 dice give a flat 100 without rolling. A negative count rolls as many dice and
    // negates the sum: -2 dice of 6 give -12 to -2.
    if (count > 100) return 100;
    int sum = 0;
    for (int i = 0; i < (count < 0 ? -count : count); ++i) sum += RollDie(sides);
    return count < 0 ? -sum : sum;
}

int RollDiceIf(int count, int sides) { return count == 0 || sides == 0 ? 0 : RollDice(count, sides); }

int CountSuccesses(int a, double p, int b) {
    const int16_t n = static_cast<int16_t>(a * b);
    const int16_t t = static_cast<int16_t>(static_cast<int32_t>(p * 10000));
    int hits = 0;
    // For p = 0.25, t is 2500 and draws of 1 to 2499 count as hits.
    for (int i = 0; i < n; ++i) hits += ScriptRand() % 10000 + 1 < t;
    return hits;
}

bool OpposedRoll(int a, int b, int& margin, int ra, int rb) {
    const int A = a + 2, B = b;
    if (A <= 0 && B <= 0) {
        margin = 1;
        return true;
    }
    // Two one-sided dice would tie forever in the loop below, so a coin decides.
    if (A == 1 && B == 1) {
        margin = 1;
        return ScriptRand() % 2 == 0;
    }
    const bool fixed = ScriptFixedDice();
    int x = 0, y = 0;
    // Ties are rolled again; the cases above leave no pair of dice that can only tie.
    while (x == y) {
        if (fixed) {
            x = (A + 1) / 2;
            y = (B + 1) / 2;
            // Fixed dice take the rounded-up half: A = 5 and B = 6 both give 3, and a random side
            // gets 1 more, which ends the loop.
            if (x == y) (ScriptRand() % 2 == 0 ? x : y) += 1;
        } else {
            x = RollDie(A);
            if (x <= ra && a > ra) x = RollDie(A);
            y = RollDie(B);
            if (y <= rb && B > rb) y = RollDie(B);
        }
    }
    margin = x > y ? x - y : y - x;
    return x > y;
}

}  // namespace wymr
