# The vocabulary check (cmake/vocabulary.cmake) against a probe of every kind of access by a
# bare number it exists for, each in a small tree it must refuse with the access named; and one
# tree of accesses by name, and by numbers outside game/, which it must pass. Run by CTest (test
# "Vocabulary.ProbesAreRefused"):
#   cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<empty folder> -P tests/checks/vocabulary_probes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR OR NOT WORK_DIR)
  message(FATAL_ERROR "vocabulary_probes.cmake needs -DSOURCE_DIR=<repository> -DWORK_DIR=<folder>")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/probes.cmake)

# k7q_probe(NAME EXPECT path content [path content...]); EXPECT "" means the check must pass it.
function(k7q_probe name expect)
  set(tree ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${tree})
  k7q_probe_files(${tree} ${ARGN})
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${SOURCE_DIR}/cmake/vocabulary.cmake
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  k7q_probe_verdict(${name} "${expect}" rc "${out}")
endfunction()

k7q_probe(read "game/clan/a.cpp: if (ScriptVarGetInt(143) > 0) return"
  "game/clan/a.cpp" "if (ScriptVarGetInt(143) > 0) return`\n")
k7q_probe(write "game/shell/a.cpp: wymr::ScriptVarSetBool( 257, true)"
  "game/shell/a.cpp" "    wymr::ScriptVarSetBool( 257, true)`\n")
k7q_probe(write_with_text "game/scene/a.h: ScriptVarSetValueWithText(34, 1, name)"
  "game/scene/a.h" "ScriptVarSetValueWithText(34, 1, name)`\n")
k7q_probe(index "game/screens/map/a.cpp: const CScriptValue& v = ScriptVars[34]"
  "game/screens/map/a.cpp" "const CScriptValue& v = ScriptVars[34]`\n")
k7q_probe(local_helper "game/clan/season/a.cpp: w += Var(223)"
  "game/clan/season/a.cpp" "w += Var(223)`\n")
k7q_probe(negative_number "game/clan/a.cpp: ScriptVarGetInt(-1)"
  "game/clan/a.cpp" "ScriptVarGetInt(-1)`\n")

# The world's lists: a number that a list names, in each form the check knows.
k7q_probe(omen_compared "game/clan/a.cpp: if (YearOmen == 45) return"
  "game/clan/a.cpp" "if (YearOmen == 45) return`\n")
k7q_probe(omen_set "game/clan/a.cpp: YearOmen = -1"
  "game/clan/a.cpp" "YearOmen = -1`\n")
k7q_probe(situation "game/clan/counsel/a.cpp: return a.f.Situation(16) && a.Sk(kCombat) > 2"
  "game/clan/counsel/a.cpp" "return a.f.Situation(16) && a.Sk(kCombat) > 2`\n")
k7q_probe(situation_of_clan "game/clan/season/a.cpp: if (Situation(*this, 3)) late *= 0.5"
  "game/clan/season/a.cpp" "if (Situation(*this, 3)) late *= 0.5`\n")
k7q_probe(clan_type "game/clan/a.cpp: if (clanType == 2) h /= 2"
  "game/clan/a.cpp" "if (clanType == 2) h /= 2`\n")
k7q_probe(clan_type_set "game/screens/a.cpp: c.SetClanType(0)"
  "game/screens/a.cpp" "c.SetClanType(0)`\n")
k7q_probe(mission_kind "game/clan/combat/a.cpp: if (raidKind == -9) t /= 2"
  "game/clan/combat/a.cpp" "if (raidKind == -9) t /= 2`\n")
k7q_probe(scene_kind "game/scene/a.cpp: due->kind == -3"
  "game/scene/a.cpp" "due->kind == -3`\n")
k7q_probe(becomes "game/clan/missions/a.cpp: becomes(97, -2)"
  "game/clan/missions/a.cpp" "becomes(97, -2)`\n")
k7q_probe(battle "game/shell/a.cpp: root->postStartBattle(6)"
  "game/shell/a.cpp" "root->postStartBattle(6)`\n")
k7q_probe(deity "game/clan/a.cpp: if (p.Worships(7)) return"
  "game/clan/a.cpp" "if (p.Worships(7)) return`\n")
k7q_probe(blessing "game/clan/a.cpp: c.HasBlessing( 15, 2, 1)"
  "game/clan/a.cpp" "c.HasBlessing( 15, 2, 1)`\n")
k7q_probe(main_deity "game/clan/a.cpp: if (c.mainDeity == 15) return"
  "game/clan/a.cpp" "if (c.mainDeity == 15) return`\n")

k7q_probe(allowed ""
  "game/clan/a.cpp" "if (ScriptVarGetInt(kVarTutorial) > 0) ScriptVars[kVarPlayerClan].Clear()`\nScriptVarSetInt(n, 1)`\nMyVar(3)`\nkVariants[2]`\n"
  "game/clan/b.cpp" "if (YearOmen == kOmenCallForPeace || YearOmen == 41 || YearOmen >= 0) return`\nSituation(27)`\nWorships(13)`\nWorships7(p)`\nkind == -13`\nbecomes(97, kSceneKindNews)`\nclanType == kClanPeace`\n"
  "tests/game/clan/a_test.cpp" "ScriptVarSetInt(1, 2)`\nYearOmen = 45`\n"
  "tools/scenecheck/a.cpp" "ScriptVars[61]`\n")

k7q_probe_report("The vocabulary check")
