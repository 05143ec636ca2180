# Each module folder is one library; its tests (*_test.cpp) form one test binary,
# its benchmarks (*_bench.cpp) one benchmark binary and each *_fuzz.cpp one fuzzer.
# A main.cpp belongs to the module's program, not its library. WIDGET_TESTS replaces GoogleTest's
# own main in the test binary by the shared one that builds a QApplication (the Qt modules).
# With TAVROLIN_PRECOMPILE_HEADERS, the headers that most files of every module include are
# compiled once per library and once per test binary (with GoogleTest's there): parsing them
# again in each file was most of a cold build's time. PRECOMPILE adds a module's own (the Qt
# modules' widget headers).
set(tavrolin_common_headers <algorithm> <cstdint> <cstring> <functional> <memory> <string>
                            <vector>)
# The widget headers of the Qt modules.
set(tavrolin_qt_headers <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDir> <QFile> <QLabel>
                        <QPainter> <QPushButton> <QSettings> <QString> <QTimer> <QVBoxLayout>
                        <QWidget>)
# GCC 12 warns of copies inside libstdc++'s std::string that cannot happen, once it inlines them
# into code that builds strings from pieces: -Wrestrict or -Wstringop-overflow for
# " " + std::string (GCC PR 105329 and PR 105651), -Warray-bounds or -Wstringop-overread for a
# string moved out of its local buffer (GCC PR 109299). Which of them shows, and in which file,
# follows the inlining, so the build type and the precompiled headers, and silencing one lets
# another report the same copy. A file where they show goes without these four under GCC 12
# alone, named beside its bug in its module's CMakeLists.txt (which must make the file's
# target) with the builds where they show: of the builds with tests (Release and
# RelWithDebInfo, each with and without precompiled headers) most files show them in one or two
# only, so a build without them proves nothing. Every other file keeps them.
function(tavrolin_without_gcc12_string_warnings)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -Wno-restrict
                 -Wno-stringop-overflow -Wno-array-bounds -Wno-stringop-overread)
  endif()
endfunction()

function(tavrolin_module name)
  cmake_parse_arguments(M "WIDGET_TESTS" "" "DEPS;TEST_DEPS;PRECOMPILE" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(lib_sources "")
  set(test_sources "")
  set(bench_sources "")
  set(fuzz_sources "")
  set(test_main "")
  if(M_WIDGET_TESTS)
    set(test_main ${PROJECT_SOURCE_DIR}/tests/support/widget_test_main.cpp)
  endif()
  foreach(f ${all_sources})
    if(f MATCHES "/main\\.cpp$")
      continue()
    elseif(f MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${f})
    elseif(f MATCHES "_bench\\.cpp$")
      list(APPEND bench_sources ${f})
    elseif(f MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzz_sources ${f})
    else()
      list(APPEND lib_sources ${f})
    endif()
  endforeach()

  if(lib_sources)
    add_library(tavrolin_${name} STATIC ${lib_sources})
    target_include_directories(tavrolin_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(tavrolin_${name} PUBLIC ${M_DEPS})
    if(TAVROLIN_PRECOMPILE_HEADERS)
      target_precompile_headers(tavrolin_${name} PRIVATE ${tavrolin_common_headers} ${M_PRECOMPILE})
    endif()
  else()
    add_library(tavrolin_${name} INTERFACE)
    target_include_directories(tavrolin_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(tavrolin_${name} INTERFACE ${M_DEPS})
  endif()

  if(TAVROLIN_BUILD_TESTS AND test_sources)
    add_executable(${name}_tests ${test_sources} ${test_main})
    if(test_main)
      set(gtest_main_lib "")
    else()
      set(gtest_main_lib GTest::gtest_main)
    endif()
    target_link_libraries(${name}_tests PRIVATE tavrolin_${name} tavrolin_test_support
                          ${M_TEST_DEPS} GTest::gtest GTest::gmock ${gtest_main_lib})
    if(TAVROLIN_PRECOMPILE_HEADERS)
      target_precompile_headers(${name}_tests PRIVATE ${tavrolin_common_headers} <gtest/gtest.h>
                                ${M_PRECOMPILE})
    endif()
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         PROPERTIES ENVIRONMENT "TAVROLIN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    # The whole test program again as a plain user (scripts/as_a_plain_user.sh, which skips where
    # the tests run as one already), in shards that run side by side.
    set(shards 4)
    foreach(shard RANGE 1 ${shards})
      math(EXPR index "${shard} - 1")
      set(plain_user_run ${name}_tests_as_a_plain_user_${shard}_of_${shards})
      add_test(NAME ${plain_user_run}
               COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/as_a_plain_user.sh
                       $<TARGET_FILE:${name}_tests>
               WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${plain_user_run} PROPERTIES SKIP_RETURN_CODE 77 LABELS plain_user
        ENVIRONMENT "TAVROLIN_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTEST_TOTAL_SHARDS=${shards};\
GTEST_SHARD_INDEX=${index};TAVROLIN_SCREENSHOTS=${CMAKE_BINARY_DIR}/screenshots/as-a-plain-user")
    endforeach()
  endif()

  if(TAVROLIN_BUILD_BENCHMARKS AND bench_sources)
    add_executable(${name}_bench ${bench_sources})
    target_link_libraries(${name}_bench PRIVATE tavrolin_${name} tavrolin_test_support
                          ${M_TEST_DEPS} benchmark::benchmark benchmark::benchmark_main)
    add_test(NAME ${name}_bench COMMAND ${name}_bench --benchmark_min_time=0.05)
    set_tests_properties(${name}_bench PROPERTIES LABELS benchmark)
  endif()

  if(TAVROLIN_BUILD_FUZZERS)
    foreach(f ${fuzz_sources})
      get_filename_component(fname ${f} NAME_WE)
      add_executable(${fname} ${f})
      target_compile_options(${fname} PRIVATE -fsanitize=fuzzer,address)
      target_link_options(${fname} PRIVATE -fsanitize=fuzzer,address)
      target_link_libraries(${fname} PRIVATE tavrolin_${name})
    endforeach()
  endif()
endfunction()
