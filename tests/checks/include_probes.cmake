# The include rule (cmake/layers.cmake) against a probe of every kind of fault it exists for:
# each probe is a small tree, the real layer table and a few files, that the check must refuse
# with the fault named; and one tree of what the rule allows, which it must pass. Run by CTest
# (test "Layers.IncludeProbesAreRefused"):
#   cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<empty folder> -P tests/checks/include_probes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR OR NOT WORK_DIR)
  message(FATAL_ERROR "include_probes.cmake needs -DSOURCE_DIR=<repository> -DWORK_DIR=<folder>")
endif()

# Headers every probe tree holds, so that the includes name files that exist.
set(k7q_base_files
  "game/scene/scene.h" "#pragma once\n"
  "game/clan/record/clan.h" "#pragma once\n"
  "game/screens/trade/trade.h" "#pragma once\n"
  "sdk/quillcrest/quillcrest.h" "#pragma once\n"
  "launcher/core/config/config.h" "#pragma once\n"
  "launcher/app/device_wiring.h" "#pragma once\n"
  "launcher/app/builtin_list.h" "#pragma once\n"
  "tests/support/kit.h" "#pragma once\n"
  "tests/game/scene/scene_fixture.h" "#pragma once\n"
  "tests/game/clan/clan_fixture.h" "#pragma once\n")

include(${CMAKE_CURRENT_LIST_DIR}/probes.cmake)
# k7q_probe(NAME EXPECT path content [path content...]): the check refuses the tree, and its
# report holds EXPECT; EXPECT "" means the check must pass it.
function(k7q_probe name expect)
  set(tree ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${tree})
  file(COPY ${SOURCE_DIR}/cmake/layer_table.cmake DESTINATION ${tree}/cmake)
  k7q_probe_files(${tree} ${k7q_base_files} ${ARGN})
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${SOURCE_DIR}/cmake/layers.cmake
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  k7q_probe_verdict(${name} "${expect}" rc "${out}")
endfunction()

set(up "(game/clan)")
# Upward includes in every spelling the compiler accepts.
k7q_probe(quoted "game/scene/a.cpp (game/scene): #include \"game/clan/record/clan.h\" ${up}"
  "game/scene/a.cpp" "#include \"game/clan/record/clan.h\"\n")
k7q_probe(angle_brackets "game/scene/a.cpp (game/scene): #include <game/clan/record/clan.h> ${up}"
  "game/scene/a.cpp" "#include <game/clan/record/clan.h>\n")
k7q_probe(beside_the_includer "game/scene/a.cpp (game/scene): #include \"../clan/record/clan.h\" ${up}"
  "game/scene/a.cpp" "#include \"../clan/record/clan.h\"\n")
k7q_probe(root_path_with_dot_dot "#include \"game/scene/../clan/record/clan.h\" ${up}"
  "game/scene/a.cpp" "#include \"game/scene/../clan/record/clan.h\"\n")
k7q_probe(root_path_with_double_slash "#include \"game//clan/record/clan.h\" ${up}"
  "game/scene/a.cpp" "#include \"game//clan/record/clan.h\"\n")
k7q_probe(root_path_with_dot "#include \"./game/clan/record/clan.h\" ${up}"
  "game/scene/a.cpp" "#include \"./game/clan/record/clan.h\"\n")
k7q_probe(comment_after_include "#include \"game/clan/record/clan.h\" ${up}"
  "game/scene/a.cpp" "#include /* the clan */ \"game/clan/record/clan.h\"\n")
k7q_probe(comment_before_the_hash "include \"game/clan/record/clan.h\" // why ${up}"
  "game/scene/a.cpp" "/* the clan */ # /**/ include \"game/clan/record/clan.h\" // why\n")
k7q_probe(line_continuation "${up}"
  "game/scene/a.cpp" "// first\n#include \\\n  \"game/clan/record/clan.h\"\n")
k7q_probe(include_next "#include_next \"game/clan/record/clan.h\" ${up}"
  "game/scene/a.cpp" "#include_next \"game/clan/record/clan.h\"\n")
# Forms the check cannot follow.
k7q_probe(macro_include "#include P (a form other than"
  "game/scene/a.cpp" "#define P \"game/clan/record/clan.h\"\n#include P\n")
k7q_probe(freetype_name_defined "#define FT_CLAN_H \"game/clan/record/clan.h\" (a form other than"
  "game/scene/a.cpp" "#define FT_CLAN_H \"game/clan/record/clan.h\"\n#include FT_CLAN_H\n")
# Files: every one belongs to a row, whatever its name ends in, and a product file includes
# only product files.
k7q_probe(inline_header "game/scene/a.inl (game/scene): #include \"game/clan/record/clan.h\" ${up}"
  "game/scene/a.inl" "#include \"game/clan/record/clan.h\"\n")
k7q_probe(header_in_an_unowned_folder "engine/stray/a.h: a file that no row of the layer table owns"
  "engine/stray/a.h" "#pragma once\n")
k7q_probe(product_includes_tests "#include \"tests/support/kit.h\" (tests/support/kit.h: no product file)"
  "game/scene/a.cpp" "#include \"tests/support/kit.h\"\n")
# Tests see their own area, those below it, tests/support and the named fixtures.
k7q_probe(test_includes_a_higher_area "tests/game/scene/a_test.cpp (test of game/scene): #include \"game/clan/record/clan.h\" ${up}"
  "tests/game/scene/a_test.cpp" "#include \"game/clan/record/clan.h\"\n")
k7q_probe(test_includes_a_higher_test "#include \"tests/game/clan/clan_fixture.h\" ${up}"
  "tests/game/scene/a_test.cpp" "#include \"tests/game/clan/clan_fixture.h\"\n")
k7q_probe(network_test_includes_the_player_service "(test of sdk/socialnetwork): #include \"sdk/quillcrest/quillcrest.h\" (sdk/quillcrest)"
  "tests/sdk/socialnetwork/a_test.cpp" "#include \"sdk/quillcrest/quillcrest.h\"\n")
k7q_probe(launcher_test_includes_the_root_beyond_its_fixtures "#include \"launcher/app/builtin_list.h\" (launcher/app)"
  "tests/launcher/core/a_test.cpp" "#include \"launcher/app/builtin_list.h\"\n")
k7q_probe(test_of_no_area "tests/nowhere/a_test.cpp: a test of no area"
  "tests/nowhere/a_test.cpp" "// a\n")
# The screens' own order.
k7q_probe(screen_includes_another_screen "game/screens/war/a.cpp: #include \"game/screens/trade/trade.h\""
  "game/screens/war/a.cpp" "#include \"game/screens/trade/trade.h\"\n")

# What the rule allows, in the same spellings.
k7q_probe(allowed ""
  "game/clan/a.cpp" "#include \"game/scene/scene.h\"\n#include \"../scene/scene.h\"\n#include <vector>\n#include <ft2build.h>\n#include FT_FREETYPE_H\n#include \"record/clan.h\" // beside\n"
  "game/clan/a.inl" "#include <game/scene/scene.h>\n"
  "tests/game/clan/a_test.cpp" "#include \"tests/support/kit.h\"\n#include \"tests/game/scene/scene_fixture.h\"\n#include \"game/scene/scene.h\"\n"
  "tests/game/clan/b_test.cpp" "#include \"launcher/core/config/config.h\"\n"
  "tests/launcher/core/a_test.cpp" "#include \"launcher/app/device_wiring.h\"\n")

k7q_probe_report("The include rule")
