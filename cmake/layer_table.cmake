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
  # The game module: the engine, the framework, the SDK and the game, over api/ alone.
  "engine/core       | engine/core                  | zu_core                       | common"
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
  "game/scene        | game/scene                   | game_scene                    | engine/core framework/common"
  "game/clan         | game/clan                    | game_clan                     | game/scene"
  "game/shell        | game/shell                   | game_shell                    | game/clan engine/ui sdk/app"
  "game/screens      | game/screens                 | game_screens                  | game/shell"
  # The module's composition root: the one file that sees every area of the module.
  "game/app          | game/app                     | -                             | game/screens engine/swraster"
  "extensions        | extensions                   | -                             | common"
)
# k7q_layer_table_read(): K7Q_AREAS, and for each area A: K7Q_AREA_<A>_PATHS, _LIBS, _OVER
# (the areas it stands on) and _SEES (itself and everything below it).
macro(k7q_layer_table_read)
  set(K7Q_AREAS)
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
  endforeach()
endmacro()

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

# k7q_layer_link_checks(): the linker refuses a call upwards out of any area's library
# (k7q_link_check, cmake/velkaro.cmake). Over the framework's bridge and below the SDK's MIDlet,
# the check's program brings the application MIDlet the bridge asks its program for.
function(k7q_layer_link_checks)
  add_library(k7q_link_check_midlet OBJECT ${PROJECT_SOURCE_DIR}/cmake/link_check_midlet.cpp)
  target_link_libraries(k7q_link_check_midlet PRIVATE ${K7Q_AREA_framework/velkaro_LIBS})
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
