/*
 * Keeps a never-null pointer to the generator in use; an installed one must outlive its use.
 */
#include "game/scene/random/script_random.h"

namespace wymr {

namespace {

CRandom15 g_builtIn;
CRandom15* g_current = &g_builtIn;

}  // namespace

CRandom15& ScriptRandom() { return *g_current; }

CRandom15* SetScriptRandom(CRandom15* generator) {
    CRandom15* previous = g_current;
    g_current = generator ? generator : &g_builtIn;
    // Null stands for the built-in one, so passing the result back restores either.
    return previous == &g_builtIn ? nullptr : previous;
}

}  // namespace wymr
