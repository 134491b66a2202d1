# Shared helpers for the build of every layer.

# k7q_glob(VAR dir...) collects the C++ sources of the given folders (not their sub-folders).
function(k7q_glob var)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# k7q_build_paths(TARGET) gives a test or benchmark program k7q_test::BuildPath and SourcePath
# (tests/support/build_paths.h, included in every file): folders of the build are found when
# the program runs, since an absolute path compiled in would make every clone in another
# folder miss the compiler cache.
function(k7q_build_paths target)
  if(NOT TARGET k7q_test_paths)
    add_library(k7q_test_paths STATIC ${PROJECT_SOURCE_DIR}/tests/support/build_paths.cpp)
    target_include_directories(k7q_test_paths PUBLIC ${PROJECT_SOURCE_DIR})
  endif()
  target_link_libraries(${target} PRIVATE k7q_test_paths)
  target_compile_options(${target} PRIVATE -include tests/support/build_paths.h)
endfunction()

# k7q_launcher_root(TARGET): a test or benchmark program that links the launcher is its own
# composition root (tests/support/launcher_root.cpp).
function(k7q_launcher_root target)
  if(NOT TARGET k7q_test_launcher_root)
    add_library(k7q_test_launcher_root OBJECT ${PROJECT_SOURCE_DIR}/tests/support/launcher_root.cpp)
    target_link_libraries(k7q_test_launcher_root PUBLIC k7q_launcher)
  endif()
  target_link_libraries(${target} PRIVATE k7q_test_launcher_root)
endfunction()

# k7q_test(NAME dir... LIBS lib...) builds one GoogleTest program from the sources of the
# given test folders and registers it with CTest as one test, labelled with the program: all
# its cases run in one process (GTEST_FILTER in the environment picks cases, as GoogleTest
# reads it itself). A program that needs longer than 300 s sets its own TIMEOUT after.
function(k7q_test name)
  cmake_parse_arguments(T "" "" "DIRS;LIBS" ${ARGN})
  k7q_glob(sources ${T_DIRS})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Test code needs little optimisation, and its assertions' expansions are costly to
  # optimise: -O1 takes a third less time than the libraries' -O2.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
  k7q_build_paths(${name})
  if(k7q_launcher IN_LIST T_LIBS)
    k7q_launcher_root(${name})
  endif()
  target_compile_definitions(${name} PRIVATE
    "K7Q_TEST_BIN_DIR=::k7q_test::BuildPath(\"bin\")"
    "K7Q_TEST_SOURCE_DIR=::k7q_test::SourceDir()")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()

# k7q_test_module(TEST TARGET OUTPUT SOURCES src... LIBS lib... DEFINE VAR) builds a game
# module for an end-to-end test that runs it in the real launcher: tests/modules/OUTPUT.q86,
# exporting what a game module exports, its path handed to TEST as the definition VAR.
function(k7q_test_module test target output)
  cmake_parse_arguments(M "" "DEFINE" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${M_SOURCES})
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,zu_entry>" ${M_LIBS})
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/engine/core/module.map -Wl,--no-undefined)
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${output} SUFFIX ".q86"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/modules
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  add_dependencies(${test} ${target} k7q_release)
  target_compile_definitions(${test} PRIVATE "${M_DEFINE}=::k7q_test::BuildPath(\"tests/modules/${output}.q86\")")
endfunction()

# k7q_link_check(LIB [source...]) refuses a call upwards out of an area's library: the library,
# whole, links into a program over the areas below it and the outside libraries alone (what
# LIB links), where no symbol may stay undefined. The programs land in build/layer_checks.
function(k7q_link_check lib)
  add_executable(${lib}_link_check ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/link_check_main.cpp ${ARGN})
  target_link_libraries(${lib}_link_check PRIVATE -Wl,--whole-archive ${lib} -Wl,--no-whole-archive ${lib})
  set_target_properties(${lib}_link_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer_checks)
endfunction()
