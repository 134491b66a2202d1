# The link rule (cmake/layer_table.cmake: the configure-time comparison of each area library's
# links and sources with the table, and the link checks) against a probe of every kind of fault
# it exists for, in a small project of two areas, low and high over it: each probe project must
# be refused with the fault named, and the project without a probe must configure and link.
# Run by CTest (test "Layers.LinkProbesAreRefused"):
#   cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<empty folder> [-DGENERATOR=<generator>]
#         -P tests/checks/link_probes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR OR NOT WORK_DIR)
  message(FATAL_ERROR "link_probes.cmake needs -DSOURCE_DIR=<repository> -DWORK_DIR=<folder>")
endif()

set(k7q_project [=[
cmake_minimum_required(VERSION 3.25)
project(layer_link_probe CXX)
include(${K7Q_SOURCE}/cmake/velkaro.cmake)
include(${K7Q_SOURCE}/cmake/layer_table.cmake)
set(K7Q_LAYER_TABLE "low | low | low_lib | -" "high | high | high_lib | low")
k7q_layer_table_read()
add_library(low_lib STATIC low/low.cpp)
add_library(high_lib STATIC high/high.cpp)
include(probe.cmake)
k7q_layer_links()
k7q_layer_link_table_check()
k7q_layer_link_checks()
]=])

include(${CMAKE_CURRENT_LIST_DIR}/probes.cmake)
# k7q_link_probe(NAME STEP EXPECT probe.cmake-text [path content...]): the probe project fails
# at STEP (configure, or build of the target the text after "build:" names) with EXPECT in its
# report; STEP "pass" means it configures and builds every link check.
function(k7q_link_probe name step expect probe)
  set(tree ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/src/CMakeLists.txt "${k7q_project}")
  file(WRITE ${tree}/src/probe.cmake "${probe}\n")
  file(WRITE ${tree}/src/low/low.cpp "int low() { return 1; }\n")
  file(WRITE ${tree}/src/high/high.cpp "int low();\nint high() { return low() + 1; }\n")
  k7q_probe_files(${tree}/src ${ARGN})
  set(generator)
  if(GENERATOR)
    set(generator -G ${GENERATOR})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${tree}/src -B ${tree}/build ${generator} -DK7Q_SOURCE=${SOURCE_DIR}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0 AND NOT step STREQUAL "configure")
    set(targets low_lib_link_check high_lib_link_check)
    if(step MATCHES "^build:(.*)")
      set(targets ${CMAKE_MATCH_1})
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${tree}/build --target ${targets}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  endif()
  if(step STREQUAL "pass")
    set(expect "")
  endif()
  k7q_probe_verdict(${name} "${expect}" rc "${out}")
endfunction()

k7q_link_probe(allowed pass "" "")
k7q_link_probe(edge_outside_the_table configure "low_lib (low) links high_lib (high)"
  "target_link_libraries(low_lib PUBLIC high_lib)")
k7q_link_probe(edge_through_a_library_of_no_area configure "low_lib (low) links high_lib (high)"
  "add_library(everything INTERFACE)\ntarget_link_libraries(everything INTERFACE high_lib)\ntarget_link_libraries(low_lib PRIVATE everything)")
k7q_link_probe(source_in_no_library configure "low/entry.cpp (low) is built by none of low_lib"
  "add_library(entry SHARED low/entry.cpp)"
  "low/entry.cpp" "int high()`\nint entry() { return high()` }\n")
k7q_link_probe(library_builds_another_area configure "low_lib (low) builds high/stray.cpp (high)"
  "target_sources(low_lib PRIVATE high/stray.cpp)"
  "high/stray.cpp" "int stray() { return 3` }\n")
k7q_link_probe(call_upwards build:low_lib_link_check "high()"
  ""
  "low/low.cpp" "int high()`\nint low() { return high()` }\n")

k7q_probe_report("The link rule")
