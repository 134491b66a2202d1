# The layers of the whole system, bottom up: the one list from which cmake/layers.cmake's
# include rule and the areas' link checks (k7q_layer_links, k7q_layer_link_checks) are made.
# A row: the area | its folders (or single files, the longest path owning a file) | the libraries
# built of it, which link over the libraries of the areas it stands on and nothing else | the
# areas it stands on. An area sees itself and everything below what it stands on; "-" is none.
set(K7Q_LAYER_TABLE
  "api               | api                          | -                             | -"
  "common            | common                       | k7q_mem_heap k7q_x11_services | api"
  # The launcher: host < core < graphics < media < app (its composition root).
  "launcher/host     | launcher/host                | k7q_launcher_host             | common"
  "launcher/core     | launcher/core                | k7q_launcher_core             | launcher/host"
  "launcher/graphics | launcher/graphics            | k7q_launcher_graphics         | launcher/core"
  "launcher/media    | launcher/media               | k7q_launcher_media            | launcher/graphics"
  "launcher/app      | launcher/app                 | k7q_launcher_app              | launcher/media"
  # The launcher program (k7q_release): its entry over the composition root.
  "launcher/main     | launcher/app/main/launcher_main.cpp | -                        | launcher/app"
  # The game module: the engine, the framework, the SDK and the game, over api/ alone.
  "engine/core       | engine/core                  | zu_core                       | common"
  # The module's exports: its entry calls the program's main (game/app/main.cpp, a test's).
  "engine/entry      | engine/core/module_entry.cpp | zu_entry                      | engine/core"
  "engine/gx         | engine/gx                    | zu_gx                         | engine/core"
  "engine/swraster   | engine/swraster              | zu_swraster                   | engine/gx"
  "engine/ui         | engine/ui                    | zu_ui                         | engine/gx"
  "framework/common  | framework/ostrel/src/common  | ostrel_common                 | engine/core"
  "framework/gles    | framework/ostrel/src/gles    | ostrel_gles                   | framework/common engine/gx"
  "framework/velkaro | framework/ostrel/src/velkaro | ostrel_velkaro                | framework/gles"
  "framework/gamelib | framework/ostrel/gamelib     | ostrel_gamelib                | framework/velkaro"
  "sdk/core          | sdk/core                     | sdkcore                       | framework/gamelib"
  "sdk/guilib        | sdk/guilib                   | guilib                        | framework/gamelib"
  "sdk/screens       | sdk/screens                  | sdkscreens                    | sdk/core sdk/guilib"
  "sdk/socialnetwork | sdk/socialnetwork            | sdksocialnetwork              | sdk/screens"
  "sdk/quillcrest    | sdk/quillcrest               | sdkquillcrest                 | sdk/socialnetwork"
  "sdk/content       | sdk/content                  | sdkcontent                    | sdk/screens"
  "sdk/app           | sdk/app                      | sdkapp                        | sdk/quillcrest sdk/content"
  # The game's numbered words, and the scene file's format, which the host tools share.
  "game/words        | game/scene/words game/scene/file/scene_file_format.h game/scene/file/scene_file_format.cpp | game_scene_words | -"
  "game/scene        | game/scene                   | game_scene                    | engine/core framework/common game/words"
  "game/clan         | game/clan                    | game_clan                     | game/scene"
  "game/shell        | game/shell                   | game_shell                    | game/clan engine/ui sdk/app"
  "game/screens      | game/screens                 | game_screens                  | game/shell"
  # The module's composition root: the one file that sees every area of the module.
  "game/app          | game/app                     | -                             | game/screens engine/swraster"
  "extensions        | extensions                   | -                             | common"
)
# The tests' folders whose area is not the one they mirror (tests/<path of an area> belongs to
# that area): the folder | the area its tests test, "*" for those of the whole system. The
# longest folder owns a file.
set(K7Q_TEST_AREAS
  "tests/support                      | *"
  "tests/install                      | *"
  "tests/tools                        | *"
  "tests/checks                       | *"
  # The extension modules in the real launcher, driven from the game module's side.
  "tests/extensions                   | *"
  "tests/extensions/debug             | extensions"
  # A game module that a launcher test loads.
  "tests/launcher/media/sockets/modules | engine/core"
  "tests/framework                    | framework/common"
  "tests/framework/gles               | framework/gles"
  "tests/framework/image              | framework/gles"
  "tests/framework/midlet             | framework/velkaro"
  "tests/framework/velkaro            | framework/velkaro"
  "tests/framework/gamelib            | framework/gamelib"
  "tests/sdk                          | sdk/core"
  "tests/sdk/analytics                | sdk/core"
  "tests/sdk/analytics_loopback       | sdk/core"
  "tests/sdk/asyncimage               | sdk/core"
  "tests/sdk/canvas                   | sdk/app"
  "tests/sdk/constants_loopback       | sdk/core"
  "tests/sdk/content_loopback         | sdk/content"
  "tests/sdk/gamelib                  | framework/gamelib"
  "tests/sdk/gamelib_gl               | framework/gamelib"
  "tests/sdk/guilib_gl                | sdk/guilib"
  "tests/sdk/install_time_loopback    | sdk/core"
  "tests/sdk/midlet                   | sdk/app"
  "tests/sdk/serverad                 | sdk/content"
  "tests/sdk/serverad_loopback        | sdk/content"
  "tests/sdk/serverarticles           | sdk/content"
  "tests/game/screens_gl              | game/screens"
)
# What a test may include beyond the code and the tests of its own area and those below it,
# and tests/support: the whole-system fixtures a test brings up around the code it tests. The
# fixture | the lowest areas whose tests (and those of every area above them) may include it.
set(K7Q_TEST_FIXTURES
  # The launcher, and its tests' fixtures, that a test of the module or of an extension runs
  # in its own process, under the system API as the product runs them.
  "launcher                            | engine/core extensions"
  "tests/launcher                      | engine/core extensions"
  # The launcher's devices and built-in extensions wired as the product wires them, on a
  # display of the size a test sets.
  "launcher/app/device_wiring.h        | launcher/host"
  "launcher/app/builtin_extensions.h   | launcher/host"
  "launcher/graphics/display_metrics.h | launcher/host"
  # The SDK's network kinds, content services and player-service calls wired into the
  # contracts of its lower areas as its start wires them.
  "sdk/app/sdk_wiring.h                | sdk/core sdk/guilib"
)
# k7q_layer_table_read(): K7Q_AREAS, and for each area A: K7Q_AREA_<A>_PATHS, _LIBS, _OVER
# (the areas it stands on) and _SEES (itself and everything below it); K7Q_LAYER_OWNED, every
# path of the table with its area, longest first (k7q_layer_owner).
macro(k7q_layer_table_read)
  set(K7Q_AREAS)
  set(K7Q_LAYER_OWNED)
  set(k7q_layer_columns AREA PATHS LIBS OVER)
  foreach(row ${K7Q_LAYER_TABLE})
    string(REPLACE "|" ";" cells "${row}")
    list(GET cells 0 k7q_area)
    string(STRIP "${k7q_area}" k7q_area)
    foreach(k7q_i 1 2 3)
      list(GET cells ${k7q_i} k7q_cell)
      string(STRIP "${k7q_cell}" k7q_cell)
      string(REGEX REPLACE "[ \t]+" ";" k7q_cell "${k7q_cell}")
      if(k7q_cell STREQUAL "-")
        set(k7q_cell "")
      endif()
      list(GET k7q_layer_columns ${k7q_i} k7q_column)
      set(K7Q_AREA_${k7q_area}_${k7q_column} ${k7q_cell})
    endforeach()
    foreach(k7q_below ${K7Q_AREA_${k7q_area}_OVER})
      if(NOT k7q_below IN_LIST K7Q_AREAS)
        message(FATAL_ERROR "layer_table.cmake: ${k7q_area} stands on ${k7q_below}, which is not listed before it")
      endif()
    endforeach()
    set(K7Q_AREA_${k7q_area}_SEES ${k7q_area})
    foreach(k7q_below ${K7Q_AREA_${k7q_area}_OVER})
      list(APPEND K7Q_AREA_${k7q_area}_SEES ${K7Q_AREA_${k7q_below}_SEES})
    endforeach()
    list(REMOVE_DUPLICATES K7Q_AREA_${k7q_area}_SEES)
    list(APPEND K7Q_AREAS ${k7q_area})
    foreach(k7q_path ${K7Q_AREA_${k7q_area}_PATHS})
      string(LENGTH "${k7q_path}" k7q_n)
      math(EXPR k7q_n "10000 - ${k7q_n}")
      list(APPEND K7Q_LAYER_OWNED "${k7q_n}|${k7q_path}|${k7q_area}")
    endforeach()
  endforeach()
  list(SORT K7Q_LAYER_OWNED)
endmacro()

# k7q_layer_owner(VAR path [LIST]): the area whose longest path holds the repository path, or
# "": of the table, or of LIST, a list of "key|path|area" sorted the same way.
function(k7q_layer_owner var path)
  set(owned K7Q_LAYER_OWNED)
  if(ARGC GREATER 2)
    set(owned ${ARGV2})
  endif()
  foreach(entry ${${owned}})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 1 prefix)
    string(FIND "${path}/" "${prefix}/" at)
    if(at EQUAL 0)
      list(GET entry 2 area)
      set(${var} ${area} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${var} "" PARENT_SCOPE)
endfunction()

# k7q_layer_links(): each area's libraries link over the libraries of the areas it stands on.
function(k7q_layer_links)
  foreach(area ${K7Q_AREAS})
    set(below)
    foreach(over ${K7Q_AREA_${area}_OVER})
      list(APPEND below ${K7Q_AREA_${over}_LIBS})
    endforeach()
    foreach(lib ${K7Q_AREA_${area}_LIBS})
      if(below)
        target_link_libraries(${lib} PUBLIC ${below})
      endif()
    endforeach()
  endforeach()
endfunction()

# k7q_layer_linked(VAR lib): the areas' libraries that lib links, itself or through
# libraries of no area (an interface library, a tool's).
function(k7q_layer_linked var lib)
  set(seen ${lib})
  set(todo ${lib})
  set(found)
  while(todo)
    list(POP_FRONT todo t)
    get_target_property(type ${t} TYPE)
    set(items)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(items ${t} LINK_LIBRARIES)
    endif()
    get_target_property(more ${t} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS items more)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      string(REGEX REPLACE "^\\$<LINK_LIBRARY:[^,]*,(.*)>$" "\\1" item "${item}")
      if(item MATCHES "^::@" OR NOT TARGET "${item}" OR item IN_LIST seen)
        continue()
      endif()
      get_target_property(aliased ${item} ALIASED_TARGET)
      if(aliased)
        set(item ${aliased})
      endif()
      list(APPEND seen ${item})
      if(DEFINED K7Q_LIBRARY_AREA_${item})
        list(APPEND found ${item})
      else()
        list(APPEND todo ${item})
      endif()
    endforeach()
  endwhile()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# k7q_layer_link_table_check(): at configure time, fails on what would link past the link
# checks: a library of an area that links one of an area it does not stand on (an edge added
# outside the table, or through a library of no area), a source under an area's folders that
# none of its libraries builds, and a library that builds a source of another area.
function(k7q_layer_link_table_check)
  set(faults)
  foreach(area ${K7Q_AREAS})
    foreach(lib ${K7Q_AREA_${area}_LIBS})
      set(K7Q_LIBRARY_AREA_${lib} ${area})
    endforeach()
  endforeach()
  foreach(area ${K7Q_AREAS})
    set(built)
    foreach(lib ${K7Q_AREA_${area}_LIBS})
      if(NOT TARGET ${lib})
        list(APPEND faults "${area}: no library ${lib} is built")
        continue()
      endif()
      k7q_layer_linked(linked ${lib})
      foreach(other ${linked})
        set(other_area ${K7Q_LIBRARY_AREA_${other}})
        if(NOT other_area IN_LIST K7Q_AREA_${area}_SEES)
          list(APPEND faults "${lib} (${area}) links ${other} (${other_area})")
        endif()
      endforeach()
      get_target_property(sources ${lib} SOURCES)
      get_target_property(dir ${lib} SOURCE_DIR)
      foreach(source ${sources})
        if(source MATCHES "^\\$<")
          continue()
        endif()
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${dir}")
        file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${source}")
        k7q_layer_owner(owner "${rel}")
        if(owner AND NOT owner STREQUAL area)
          list(APPEND faults "${lib} (${area}) builds ${rel} (${owner})")
        endif()
        list(APPEND built "${rel}")
      endforeach()
    endforeach()
    if(NOT K7Q_AREA_${area}_LIBS)
      continue()  # a composition root or a module built on its own
    endif()
    foreach(path ${K7Q_AREA_${area}_PATHS})
      if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${path}")
        file(GLOB_RECURSE files RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/${path}/*")
      else()
        set(files "${path}")
      endif()
      list(FILTER files INCLUDE REGEX "\\.(c|cc|cpp|cxx|S|s)$")
      foreach(file ${files})
        k7q_layer_owner(owner "${file}")
        if(owner STREQUAL area AND NOT file IN_LIST built)
          list(APPEND faults "${file} (${area}) is built by none of ${K7Q_AREA_${area}_LIBS}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Links across layers (cmake/layer_table.cmake):\n  ${text}")
  endif()
endfunction()

# k7q_layer_link_checks(): the linker refuses a call upwards out of any area's library
# (k7q_link_check, cmake/velkaro.cmake). Over the framework's bridge and below the SDK's MIDlet,
# the check's program brings the application MIDlet the bridge asks its program for.
function(k7q_layer_link_checks)
  if(K7Q_AREA_framework/velkaro_LIBS)
    add_library(k7q_link_check_midlet OBJECT ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/link_check_midlet.cpp)
    target_link_libraries(k7q_link_check_midlet PRIVATE ${K7Q_AREA_framework/velkaro_LIBS})
  endif()
  foreach(area ${K7Q_AREAS})
    set(extra)
    if("framework/velkaro" IN_LIST K7Q_AREA_${area}_SEES AND NOT "sdk/app" IN_LIST K7Q_AREA_${area}_SEES)
      set(extra $<TARGET_OBJECTS:k7q_link_check_midlet>)
    endif()
    foreach(lib ${K7Q_AREA_${area}_LIBS})
      k7q_link_check(${lib} ${extra})
    endforeach()
  endforeach()
endfunction()
