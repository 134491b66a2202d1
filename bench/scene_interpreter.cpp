// The scene interpreter: code words per second of an assembled loop of arithmetic, and
// eligibility runs per second over the shared table of a 1760-scene file, each against the
// same work written directly on script values, and the loop against Lua 5.4 running it over
// globals (when the benchmark was built with Lua). For repeatable instruction counts run it under
// callgrind: valgrind --tool=callgrind build/bench/bench_scene_interpreter --benchmark_filter=Scene
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/interleaved_rounds.h"
#include "bench/ratio_reporter.h"
#include "game/scene/interp/scene_eligibility.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/vars/script_vars.h"
#include "tools/sceneasm/sceneasm.h"

#ifdef K7Q_HAVE_LUA54
#include <lua.hpp>
#endif

using namespace wymr;

namespace {

// The 1000 is also written out in the text of kLoop and of the Lua loop, so the three change
// together; otherwise the loops do different amounts of work and the item rate is wrong.
constexpr int kRounds = 1000;

// The test stands after the body, so $30 runs from 1 to 1000 and the body is done 1000 times: at
// $30 = 1000 the comparison fails and control goes to done.
const char* const kLoop = R"(
.scene 1
    $30 = #0 $31 = #0
top: $30 += #1
    $31 = $30 * #3 + $31 / #2
    $30 < #1000 branch @top @done
done: end
)";

// A source that does not assemble ends the process with the assembler's message, so callers use
// the image without a check.
sceneasm::SceneImage Assembled(const std::string& source) {
    sceneasm::SceneImage image;
    std::string error;
    if (!sceneasm::Assemble(source, image, error)) std::fprintf(stderr, "%s\n", error.c_str()), std::abort();
    return image;
}

void SceneLoop(benchmark::State& state) {
    // Kept in a vector of its own, because the image is a temporary and the interpreter is handed
    // only a pointer and a length for the runs below.
    const std::vector<uint16_t> code = Assembled(kLoop).scenes[1];
    // Counted by hand, so it must follow every change to the loop body. One iteration reports 1000
    // * 18 = 18000 words; the two assignments before top: and the end are left out.
    constexpr int kLoopWords = 18;  // from top: to done:
    CSceneInterpreter interp;
    interp.SetCode(code.data(), code.size());
    for (auto _ : state) {
        interp.Run(0, 0);
        benchmark::DoNotOptimize(ScriptVars[kVarWorldClan31]);
    }
    state.SetItemsProcessed(state.iterations() * kRounds * kLoopWords);
}

// One iteration is the whole loop of 1000 rounds, as in SceneLoop, so the two times compare
// directly. In the first round a is 1, product 3 and half 0, which makes b 3.
void DirectLoop(benchmark::State& state) {
    for (auto _ : state) {
        CScriptValue& a = ScriptVars[kVarWorldClan30];
        CScriptValue& b = ScriptVars[kVarWorldClan31];
        a.AssignInt(0);
        b.AssignInt(0);
        do {
            a += CScriptValue(1.0);
            CScriptValue product = CScriptValue(3.0);
            product *= a;
            CScriptValue half;
            CScriptValue copy = b;
            // Divides a copy, so that b keeps the last round's value until the sum replaces it.
            copy.DivideInto(CScriptValue(2.0), half);
            b = product + half;
        } while (a < CScriptValue(static_cast<double>(kRounds)));
        benchmark::DoNotOptimize(b);
    }
}

#ifdef K7Q_HAVE_LUA54
// The scene loop with its two variables as globals, compiled once.
const char* const kLuaLoop = R"(
v30 = 0 v31 = 0
repeat
    v30 = v30 + 1
    v31 = v30 * 3 + v31 / 2
until not (v30 < 1000)
)";

void LuaLoop(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    if (luaL_loadstring(lua, kLuaLoop) != LUA_OK) std::fprintf(stderr, "%s\n", lua_tostring(lua, -1)), std::abort();
    // luaL_ref pops the compiled chunk and keeps it in the registry. Each call consumes the
    // function on the stack, so the loop pushes it again by this reference instead of compiling
    // again.
    const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(lua, 0, 0, 0) != LUA_OK) std::abort();
    }
    lua_getglobal(lua, "v31");
    benchmark::DoNotOptimize(lua_tonumber(lua, -1));
    lua_close(lua);
}
BENCHMARK(LuaLoop);
#endif

// 1760 scenes: one in eight always eligible, one in eight never, the rest decided by code.
std::string EligibilitySource() {
    // Scene 10, for example, has 10 % 8 = 2 and gets the code "$40 >= #3 and $Victories < #16 or
    // $33 == #0 end". DirectEligibility repeats these formulas by hand, so both must change
    // together.
    std::string source;
    for (int n = 1; n <= 1760; ++n) {
        if (n % 8 == 0) source += ".table " + std::to_string(n) + " always\n";
        else if (n % 8 == 1) source += ".table " + std::to_string(n) + " never\n";
        else
            source += ".eligible " + std::to_string(n) + "\n    $" + std::to_string(30 + n % 20) + " >= #" +
                      std::to_string(n % 7) + " and $Victories < #16 or $33 == #" + std::to_string(n % 5) + " end\n";
    }
    return source;
}

// Assembled on the first call only; the reference stays valid for the rest of the run.
const sceneasm::SceneImage& EligibilityImage() {
    static const sceneasm::SceneImage image = Assembled(EligibilitySource());
    return image;
}

void SetEligibilityVars() {
    // Covers 30 + n % 20, which is 30 to 49. $33 becomes 6, so its comparison with n % 5 (0 to 4)
    // fails and the other two terms decide.
    for (int v = 30; v < 50; ++v) ScriptVarSetInt(static_cast<int16_t>(v), v % 9);
}

void SceneEligibility(benchmark::State& state) {
    const std::vector<uint16_t>& table = EligibilityImage().table;
    SetEligibilityVars();
    for (auto _ : state) {
        int eligible = 0;
        for (int n = 1; n <= 1760; ++n) {
            // Scene n has word n - 1. From 0xFFF0 up the word is itself the answer, and only
            // 0xFFFF counts as eligible; a lower word is the place in this same table where the
            // scene's code is evaluated.
            const uint16_t w = table[n - 1];
            eligible += w >= 0xFFF0 ? w == 0xFFFF : SceneEligibleAt(table.data(), static_cast<int>(table.size()), w);
        }
        benchmark::DoNotOptimize(eligible);
    }
    state.SetItemsProcessed(state.iterations() * 1760);
}

void DirectEligibility(benchmark::State& state) {
    SetEligibilityVars();
    // The name is looked up once, outside the timed loop.
    const int victories = ScriptVarByName("Victories");
    for (auto _ : state) {
        int eligible = 0;
        for (int n = 1; n <= 1760; ++n) {
            if (n % 8 == 0) ++eligible;
            else if (n % 8 != 1) {
                // "At least" is written as "not less than". For n = 10 this is !(4 < 3), so a is
                // true.
                const bool a = !(ScriptVars[30 + n % 20] < CScriptValue(static_cast<double>(n % 7)));
                const bool b = ScriptVars[victories] < CScriptValue(16.0);
                const bool c = ScriptVars[kVarOpponent] == CScriptValue(static_cast<double>(n % 5));
                eligible += (a && b) || c;
            }
        }
        benchmark::DoNotOptimize(eligible);
    }
    state.SetItemsProcessed(state.iterations() * 1760);
}

// main names these functions as strings when it asks for the ratios, so a rename has to be made
// there too.
BENCHMARK(SceneLoop);
BENCHMARK(DirectLoop);
BENCHMARK(SceneEligibility);
BENCHMARK(DirectEligibility);

}  // namespace

int main(int argc, char** argv) {
    bench::InterleavedRounds rounds(argc, argv);
    benchmark::Initialize(rounds.Argc(), rounds.Argv());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("SceneLoop", "DirectLoop");
    reporter.PrintTimeRatio("SceneLoop", "LuaLoop");
    reporter.PrintTimeRatio("SceneEligibility", "DirectEligibility");
    benchmark::Shutdown();
    return 0;
}
