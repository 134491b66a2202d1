# The game reads and writes its script variables by name: fails when a file under game/ reads
# or writes one by a bare number (ScriptVarGetInt(143), ScriptVars[34], a local helper such as
# Var(81)) instead of its name from game/scene/words/script_vars.def (kVarTutorial). A number
# that no Part gives a meaning stays a number in a table or a named constant, with a comment.
# The world's other lists in game/scene/words are held to the same in their common forms: a
# number that a list names, written bare where its name belongs (YearOmen == 45, Situation(16),
# clanType == 2, kind == -9, becomes(97, -2), postStartBattle(6), Worships(7)), fails too; a
# number that no row names (YearOmen == 41) passes.
# Run by CTest (test "Vocabulary.ScriptVariablesByName"; tests/checks/vocabulary_probes.cmake
# feeds it a probe of each kind):
#   cmake -DSOURCE_DIR=<repository> -P cmake/vocabulary.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "vocabulary.cmake needs -DSOURCE_DIR=<repository>")
endif()

# The calls whose first argument is a variable number: the access interface of the script
# variables and the game's local helpers over it.
set(k7q_access "ScriptVar(Get|Set)[A-Za-z]*|ScriptVarInfoOf|Var|VarSet|VarShort|AddToVar|ClanOfVariable")
set(k7q_bare "(^|[^A-Za-z0-9_])((${k7q_access})[ \t]*\\([ \t]*[-+]?[0-9]|ScriptVars[ \t]*\\[[ \t]*[-+]?[0-9])")

file(GLOB_RECURSE k7q_files ${SOURCE_DIR}/game/*.cpp ${SOURCE_DIR}/game/*.h ${SOURCE_DIR}/game/*.inl
     ${SOURCE_DIR}/game/*.inc)
set(k7q_faults)
foreach(f ${k7q_files})
  file(STRINGS ${f} hits REGEX "${k7q_bare}")
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
  foreach(h ${hits})
    string(STRIP "${h}" h)
    list(APPEND k7q_faults "${rel}: ${h}")
  endforeach()
endforeach()

# The numbers that the rows of a list name (the list read from this repository's words, so
# that a probe tree needs none of its own).
set(k7q_words ${CMAKE_CURRENT_LIST_DIR}/../game/scene/words)
function(k7q_listed def macro out)
  file(STRINGS ${k7q_words}/${def} rows REGEX "^${macro}\\(")
  set(numbers)
  foreach(r ${rows})
    string(REGEX REPLACE "^${macro}\\((-?[0-9]+),.*" "\\1" n "${r}")
    list(APPEND numbers ${n})
  endforeach()
  set(${out} ${numbers} PARENT_SCOPE)
endfunction()
k7q_listed(omens.def OMEN k7q_omens)
k7q_listed(clan_types.def CLAN_TYPE k7q_clan_types)
k7q_listed(scene_kinds.def SCENE_KIND k7q_scene_kinds)
k7q_listed(mission_kinds.def MISSION_KIND k7q_mission_kinds)
k7q_listed(battle_kinds.def BATTLE_KIND k7q_battle_kinds)
k7q_listed(deities.def DEITY k7q_deities)
set(k7q_kinds ${k7q_scene_kinds} ${k7q_mission_kinds})

# Each form: a regular expression that ends in the number, and the list it must not name.
set(k7q_n "[ \t]*-?[0-9]+")
set(k7q_forms
  "YearOmen[ \t]*[!=]?=${k7q_n}" k7q_omens
  "Situation\\(([^,()]*,)?${k7q_n}[ \t]*\\)" k7q_omens
  "clanType[ \t]*[!=]?=${k7q_n}" k7q_clan_types
  "SetClanType\\(${k7q_n}[ \t]*\\)" k7q_clan_types
  "[A-Za-z_]*[kK]ind[ \t]*[!=]=[ \t]*-[0-9]+" k7q_kinds
  "becomes\\([^,()]+,${k7q_n}[ \t]*\\)" k7q_scene_kinds
  "(postStartBattle|startBattle)\\(${k7q_n}" k7q_battle_kinds
  "(Worships|HasBlessing|BlessingState|DeityBit)\\(${k7q_n}" k7q_deities
  "mainDeity[ \t]*[!=]=${k7q_n}" k7q_deities)
set(k7q_word_faults)
list(LENGTH k7q_forms n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET k7q_forms ${i} form)
  list(GET k7q_forms ${j} listed)
  foreach(f ${k7q_files})
    file(STRINGS ${f} hits REGEX "(^|[^A-Za-z0-9_])${form}")
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
    foreach(h ${hits})
      string(REGEX MATCHALL "(^|[^A-Za-z0-9_])${form}" found "${h}")
      foreach(m ${found})
        string(REGEX MATCH "-?[0-9]+[ \t]*\\)?$" number "${m}")
        string(REGEX REPLACE "[ \t)]" "" number "${number}")
        if(number IN_LIST ${listed})
          string(STRIP "${h}" h)
          list(APPEND k7q_word_faults "${rel}: ${h}")
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(k7q_faults)
  list(LENGTH k7q_faults n)
  list(JOIN k7q_faults "\n  " text)
  message(FATAL_ERROR "Script variables by a bare number (${n}); name them in "
                      "game/scene/words/script_vars.def:\n  ${text}")
endif()
if(k7q_word_faults)
  list(REMOVE_DUPLICATES k7q_word_faults)
  list(LENGTH k7q_word_faults n)
  list(JOIN k7q_word_faults "\n  " text)
  message(FATAL_ERROR "Words of the world by a bare number that their list names (${n}); write "
                      "the name from game/scene/words:\n  ${text}")
endif()
