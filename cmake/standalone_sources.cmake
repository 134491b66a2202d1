# The target "standalone_sources" compiles, one file at a time and for syntax only, every
# source that the fuzz build (scripts/fuzz) compiles on its own: the libraries the fuzz targets
# are built from and the targets themselves. The unity build parses a file after the others of
# its batch, so a file missing an include still builds there; here it fails, as it would in
# the fuzz build. ./test builds it; it writes no objects and its runs hit the compiler cache.
# Included at the end of the top CMakeLists.txt, when every library is defined.

# The compiler wrapper of these objects: the compile with -fsyntax-only writes no object, so
# the wrapper leaves an empty one behind for the build tool to find.
set(k7q_syntax_wrapper ${CMAKE_BINARY_DIR}/syntax_only.sh)
file(WRITE ${k7q_syntax_wrapper} [=[#!/bin/sh
out=
prev=
for a in "$@"; do
  [ "$prev" = "-o" ] && out=$a
  prev=$a
done
"$@" || exit $?
[ -n "$out" ] && : > "$out"
]=])
file(CHMOD ${k7q_syntax_wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)

add_custom_target(standalone_sources)

# A syntax-only twin of target `lib`: its C++ sources (with ONLY, those whose paths end so)
# with its include folders, definitions and options, which as generator expressions carry
# those of everything it links too.
function(k7q_standalone_twin lib)
  cmake_parse_arguments(T "" "" "ONLY" ${ARGN})
  if(NOT TARGET ${lib})
    return()
  endif()
  get_target_property(sources ${lib} SOURCES)
  get_target_property(dir ${lib} SOURCE_DIR)
  set(files)
  foreach(s ${sources})
    if(NOT s MATCHES "\\.cpp$" OR s MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
    # Generated sources belong to their own target's steps.
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} generated)
    if(generated)
      continue()
    endif()
    if(T_ONLY)
      set(wanted OFF)
      foreach(end ${T_ONLY})
        string(LENGTH "${end}" n)
        string(LENGTH "${path}" m)
        if(m GREATER_EQUAL n)
          math(EXPR from "${m} - ${n}")
          string(SUBSTRING "${path}" ${from} ${n} tail)
          if(tail STREQUAL end)
            set(wanted ON)
          endif()
        endif()
      endforeach()
      if(NOT wanted)
        continue()
      endif()
    endif()
    list(APPEND files ${path})
  endforeach()
  if(NOT files)
    return()
  endif()
  set(twin ${lib}_standalone)
  add_library(${twin} OBJECT EXCLUDE_FROM_ALL ${files})
  set_target_properties(${twin} PROPERTIES UNITY_BUILD OFF
    INCLUDE_DIRECTORIES "$<TARGET_PROPERTY:${lib},INCLUDE_DIRECTORIES>"
    COMPILE_DEFINITIONS "$<TARGET_PROPERTY:${lib},COMPILE_DEFINITIONS>"
    COMPILE_OPTIONS "$<TARGET_PROPERTY:${lib},COMPILE_OPTIONS>"
    CXX_COMPILER_LAUNCHER "${k7q_syntax_wrapper};${CMAKE_CXX_COMPILER_LAUNCHER}")
  target_compile_options(${twin} PRIVATE -fsyntax-only)
  add_dependencies(standalone_sources ${twin})
endfunction()

foreach(lib k7q_launcher_host k7q_launcher_core k7q_launcher_graphics k7q_launcher_media k7q_launcher_app
            k7q_x11_services zu_core zu_gx zu_swraster zu_ui ostrel_common ostrel_gles ostrel_velkaro ostrel_gamelib sdkcore guilib sdkscreens
            sdksocialnetwork sdkquillcrest sdkcontent sdkapp game_scene game_scene_words game_clan groupbin
            sceneasm mapbuild bksettings zipwrite jngwrite pvrwrite wxswrite contentset)
  k7q_standalone_twin(${lib})
endforeach()
# Of the game shell, the property-list reader alone is fuzzed.
k7q_standalone_twin(game_shell ONLY /game/shell/text/plist.cpp /game/shell/text/game_xml.cpp)

# The fuzz targets' own files, over what they include.
file(GLOB_RECURSE k7q_fuzz_harnesses CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
find_package(PkgConfig REQUIRED)
pkg_check_modules(STANDALONE_TINYXML REQUIRED IMPORTED_TARGET tinyxml)
find_package(pugixml REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
add_library(fuzz_harnesses_standalone OBJECT EXCLUDE_FROM_ALL ${k7q_fuzz_harnesses})
set_target_properties(fuzz_harnesses_standalone PROPERTIES UNITY_BUILD OFF
  CXX_COMPILER_LAUNCHER "${k7q_syntax_wrapper};${CMAKE_CXX_COMPILER_LAUNCHER}")
target_include_directories(fuzz_harnesses_standalone PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(fuzz_harnesses_standalone PRIVATE K7Q_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_include_directories(fuzz_harnesses_standalone PRIVATE $<TARGET_PROPERTY:guilib,INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:game_shell,INCLUDE_DIRECTORIES>)
target_link_libraries(fuzz_harnesses_standalone PRIVATE pugixml::shared PkgConfig::STANDALONE_TINYXML PNG::PNG
  JPEG::JPEG)
target_compile_options(fuzz_harnesses_standalone PRIVATE -fsyntax-only)
add_dependencies(standalone_sources fuzz_harnesses_standalone)
