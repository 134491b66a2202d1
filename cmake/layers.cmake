# Layers see only their contracts: fails when a source includes a folder that its layer must
# not see. Run by CTest (test "Layers.IncludesStayInTheirLayers"):
#   cmake -DSOURCE_DIR=<repository> -P cmake/layers.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "layers.cmake needs -DSOURCE_DIR=<repository>")
endif()

set(k7q_layer_faults)
# k7q_forbid(folder prefix [EXCEPT regex]): no file under folder includes "prefix...".
function(k7q_forbid folder prefix)
  cmake_parse_arguments(F "" "EXCEPT" "" ${ARGN})
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.def)
  set(faults ${k7q_layer_faults})
  foreach(f ${files})
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
    if(F_EXCEPT AND rel MATCHES "${F_EXCEPT}")
      continue()
    endif()
    file(STRINGS ${f} hits REGEX "^[ \t]*#[ \t]*include[ \t]*\"${prefix}")
    foreach(h ${hits})
      string(STRIP "${h}" h)
      list(APPEND faults "${rel}: ${h}")
    endforeach()
  endforeach()
  set(k7q_layer_faults ${faults} PARENT_SCOPE)
endfunction()

# The launcher reads host < core < graphics < media < app: the core sees neither graphics nor
# media; only the composition root (launcher/app) knows every device.
k7q_forbid(launcher/core "launcher/graphics/")
k7q_forbid(launcher/core "launcher/media/")
k7q_forbid(launcher/core "launcher/app/")
k7q_forbid(launcher/host "launcher/core/")
k7q_forbid(launcher/host "launcher/graphics/")
k7q_forbid(launcher/host "launcher/media/")
k7q_forbid(launcher/graphics "launcher/media/")
k7q_forbid(launcher/graphics "launcher/app/")
k7q_forbid(launcher/media "launcher/app/")
# The framework reads base (src/common) < drawing layer and bridge (src/gles, src/velkaro) <
# game library (gamelib).
k7q_forbid(framework/ostrel/src/common "framework/ostrel/src/gles/")
k7q_forbid(framework/ostrel/src/common "framework/ostrel/src/velkaro/")
k7q_forbid(framework/ostrel/src "framework/ostrel/gamelib/")
# The SDK reads core and guilib < screens < socialnetwork < quillcrest, with content over
# core, guilib and screens; only its composition root (sdk/app) sees every area. Each area
# lists what it must not see: what stands above it, and beside it.
function(k7q_forbid_sdk area)
  foreach(other ${ARGN})
    k7q_forbid(sdk/${area} "sdk/${other}/")
  endforeach()
  set(k7q_layer_faults ${k7q_layer_faults} PARENT_SCOPE)
endfunction()
k7q_forbid_sdk(core guilib screens socialnetwork quillcrest content app)
k7q_forbid_sdk(guilib screens socialnetwork quillcrest content app)
k7q_forbid_sdk(screens socialnetwork quillcrest content app)
k7q_forbid_sdk(socialnetwork quillcrest content app)
k7q_forbid_sdk(quillcrest content app)
k7q_forbid_sdk(content socialnetwork quillcrest app)
# The game module and the extensions reach the launcher only through the system API (api/).
foreach(layer engine framework sdk game extensions)
  k7q_forbid(${layer} "launcher/")
endforeach()
# The scene engine and the clan model never see the screens, and the clan model not the shell;
# the shell sees the screens only through its screen table.
k7q_forbid(game/scene "game/screens/")
k7q_forbid(game/clan "game/screens/")
k7q_forbid(game/clan "game/shell/")
k7q_forbid(game/shell "game/screens/" EXCEPT "/screen_table\\.")
# Inside the screens: a screen's folder sees its own files, the screen kit, and the screens that
# others build on, listed from the bottom up: one of those sees only the ones before it, and
# the kit sees only the map (its mission dialogs and list screens are map screens). No folder
# sees any other screen's folder, nor the screens' registration at the top of game/screens.
set(k7q_base_screens map reader saga story news)
file(GLOB k7q_screen_entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/game/screens ${SOURCE_DIR}/game/screens/*)
set(k7q_screens)
foreach(entry ${k7q_screen_entries})
  if(IS_DIRECTORY ${SOURCE_DIR}/game/screens/${entry})
    list(APPEND k7q_screens ${entry})
  endif()
endforeach()
foreach(screen ${k7q_screens})
  list(FIND k7q_base_screens ${screen} rank)
  set(seen ${screen} kit)
  if(screen STREQUAL "kit")
    list(APPEND seen map)
  elseif(rank GREATER -1)
    list(SUBLIST k7q_base_screens 0 ${rank} below)
    list(APPEND seen ${below})
  else()
    list(APPEND seen ${k7q_base_screens})
  endif()
  set(unseen ${k7q_screens})
  list(REMOVE_ITEM unseen ${seen})
  list(JOIN unseen "|" unseen)
  k7q_forbid(game/screens/${screen} "game/screens/([a-z_]+\\.h|(${unseen})/)")
endforeach()

if(k7q_layer_faults)
  list(JOIN k7q_layer_faults "\n  " text)
  message(FATAL_ERROR "Includes across layers:\n  ${text}")
endif()
