/*
 * Decides whether a scene may run from its table word: a marker settles it at once, while a
 * smaller word starts a program whose verdict comes back in the global accumulator, overwriting
 * what it held.
 */
#include "game/scene/interp/scene_eligibility.h"

#include "game/scene/file/scene_file.h"
#include "game/scene/file/scene_file_format.h"
#include "game/scene/scene/current_scene.h"

namespace wymr {

CSceneInterpreter& SceneEligibilityInterpreter() {
    static CSceneInterpreter interpreter;
    return interpreter;
}

bool SceneEligibleAt(const uint16_t* table, int words, uint16_t start) {
    CSceneInterpreter& interp = SceneEligibilityInterpreter();
    interp.SetCode(table, static_cast<size_t>(words));
    interp.SetScene(CurrentScene());
    // A suspension leaves frames behind; unless dropped, they would keep the next check from
    // starting outermost with a fresh step count.
    try {
        interp.Run(start, 0);
    } catch (uint16_t) {
        // Eligibility code asks the player nothing; a file whose code does is not resumed.
        interp.DropFrames();
    }
    return ScriptAccumulator.IsTrue();
}

bool IsSceneEligible(int32_t id) {
    const uint16_t word = SceneTableWord(id);
    if (word >= kSceneMarkerFirst) return word == kSceneMarkerAlways;
    return SceneEligibleAt(SceneSharedTable(), SceneSharedTableWords(), word);
}

}  // namespace wymr
