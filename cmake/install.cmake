# `cmake --install build --prefix DIR`: the game in the layout a desktop expects.
#   bin/k7q_release                       a link to the launcher in lib/wymr
#   lib/wymr/k7q_release, WyMR_PC.q86     the launcher and the game module, side by side
#   lib/wymr/extensions/*.so              the extension modules, beside the launcher
#   share/wymr/                           the sample data folder (its module a link into lib/wymr)
#   share/applications/wymr.desktop       the menu entry
#   share/icons/hicolor/256x256/apps/wymr.png
# The installed launcher finds its data through the one relative path below
# (launcher/core/loader/installed_layout.cpp) and writes into the player's folder under
# XDG_DATA_HOME, the game's own folder "WyMR" (game/shell/settings/user_path.cpp).
set(K7Q_INSTALL_NAME wymr)
set(K7Q_INSTALL_LIB_DIR lib/${K7Q_INSTALL_NAME})
set(K7Q_INSTALL_DATA_DIR share/${K7Q_INSTALL_NAME})
file(RELATIVE_PATH k7q_data_from_launcher /p/${K7Q_INSTALL_LIB_DIR} /p/${K7Q_INSTALL_DATA_DIR})
target_compile_definitions(k7q_launcher_core PRIVATE
  "K7Q_INSTALLED_DATA_FROM_LAUNCHER=\"${k7q_data_from_launcher}\""
  "K7Q_INSTALLED_PLAYER_FOLDER=\"WyMR\"")

# The icon, painted by the picture maker.
set(k7q_icon ${CMAKE_BINARY_DIR}/desktop/${K7Q_INSTALL_NAME}.png)
add_custom_command(OUTPUT ${k7q_icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/desktop
  COMMAND picture_tool ${PROJECT_SOURCE_DIR}/data/desktop/icon.txt ${k7q_icon}
  DEPENDS ${PROJECT_SOURCE_DIR}/data/desktop/icon.txt picture_tool)
add_custom_target(desktop_icon ALL DEPENDS ${k7q_icon})

install(TARGETS k7q_release RUNTIME DESTINATION ${K7Q_INSTALL_LIB_DIR})
install(TARGETS WyMR_PC LIBRARY DESTINATION ${K7Q_INSTALL_LIB_DIR})
install(TARGETS k8qDeviceInfo k8qReadString k8qGAnalytics k8qSharedProperties k8qStackTrace_d
  LIBRARY DESTINATION ${K7Q_INSTALL_LIB_DIR}/extensions)
# The sample data folder as the build writes it, less the build's own files and what runs of
# ./play leave in it (record stores, the language, crash logs, sound captures, temporary files).
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" k7q_data_regex ${CMAKE_BINARY_DIR}/data)
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/ DESTINATION ${K7Q_INSTALL_DATA_DIR}
  REGEX "^${k7q_data_regex}/(advisor|scenes|sound|rms|langid|__temp__|WyMR_PC\\.q86)$" EXCLUDE
  REGEX "^${k7q_data_regex}/(crashlog-.*\\.txt|.*\\.wav)$" EXCLUDE
  PATTERN CMakeFiles EXCLUDE
  PATTERN cmake_install.cmake EXCLUDE)
install(FILES ${k7q_icon} DESTINATION share/icons/hicolor/256x256/apps)
# The links and the menu entry name the prefix given at install time.
install(CODE "
  get_filename_component(prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  set(root \"\$ENV{DESTDIR}\${prefix}\")
  file(MAKE_DIRECTORY \"\${root}/bin\" \"\${root}/share/applications\")
  file(CREATE_LINK ../${K7Q_INSTALL_LIB_DIR}/k7q_release \"\${root}/bin/k7q_release\" SYMBOLIC)
  file(CREATE_LINK ../../${K7Q_INSTALL_LIB_DIR}/WyMR_PC.q86 \"\${root}/${K7Q_INSTALL_DATA_DIR}/WyMR_PC.q86\" SYMBOLIC)
  set(K7Q_INSTALL_NAME ${K7Q_INSTALL_NAME})
  set(K7Q_INSTALLED_LAUNCHER \"\${prefix}/bin/k7q_release\")
  configure_file(\"${PROJECT_SOURCE_DIR}/data/desktop/wymr.desktop.in\"
    \"\${root}/share/applications/${K7Q_INSTALL_NAME}.desktop\" @ONLY)
  message(STATUS \"Installing: \${root}/share/applications/${K7Q_INSTALL_NAME}.desktop\")
")
