# The game reads and writes its script variables by name: fails when a file under game/ reads
# or writes one by a bare number (ScriptVarGetInt(143), ScriptVars[34], a local helper such as
# Var(81)) instead of its name from game/scene/words/script_vars.def (kVarTutorial). A number
# that no Part gives a meaning stays a number in a table or a named constant, with a comment.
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

if(k7q_faults)
  list(LENGTH k7q_faults n)
  list(JOIN k7q_faults "\n  " text)
  message(FATAL_ERROR "Script variables by a bare number (${n}); name them in "
                      "game/scene/words/script_vars.def:\n  ${text}")
endif()
