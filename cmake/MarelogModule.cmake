# marelog_module(NAME <name> [CORE_DEPS <libs...>] [FORMS_DEPS <libs...>] [TESTS_PER_SHARD <n>])
#
# Builds the folder it is called from:
#   marelog_<name>        static library of the core sources (*.cpp at the top and in core
#                          sub-folders, no Qt)
#   marelog_<name>_forms  static library of forms/ and reports/ sources (Qt Widgets)
#   marelog_<name>_tests  one GoogleTest program of every *_test.cpp below the folder
# Sources are globbed, so adding a file needs no edit here.
#
# The test program is registered with CTest as a few shards (GoogleTest's GTEST_TOTAL_SHARDS /
# GTEST_SHARD_INDEX), one process each: starting a sanitizer process per test costs more than
# most tests. Run one test with `marelog_<name>_tests --gtest_filter=Suite.Name`.
#
# The forms libraries and the test programs use precompiled Qt / QCustomPlot (and GoogleTest)
# headers, shared between all modules (MARELOG_PCH).

# Unity builds: a folder's sources are compiled a batch at a time, one translation unit a batch.
# Each batch parses its headers and generates their inline and template code once instead of once
# a file, which more than halves the processor time of the test build. A name defined at file
# scope in two sources of one library (anonymous namespaces, static functions) is an error here.
set(MARELOG_UNITY_BATCH 8 CACHE STRING "Sources per unity translation unit (0: no unity build)")
include(${CMAKE_CURRENT_LIST_DIR}/unity_apart.cmake)
function(marelog_unity target)
  if(MARELOG_UNITY_BATCH GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${MARELOG_UNITY_BATCH})
    get_target_property(sources ${target} SOURCES)
    foreach(f IN LISTS sources)
      file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${f}")
      if(rel IN_LIST MARELOG_UNITY_APART)
        set_source_files_properties("${f}" TARGET_DIRECTORY ${target} PROPERTIES
          SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
endfunction()

# Tests per CTest entry when a module does not say otherwise: enough that process start-up is
# small beside the tests, few enough that `ctest -j` spreads a module over the cores.
set(MARELOG_TESTS_PER_SHARD 24 CACHE STRING "GoogleTest cases per CTest entry")

# Targets that only hold the shared precompiled headers. A reusing target must compile with the
# same flags, so the holder of the forms libraries is a static library (position-independent
# code, as Qt asks) and the holder of the test programs an executable (position-independent
# executable code); each links what its users link, so the Qt definitions match.
function(marelog_pch_holders)
  if(TARGET marelog_pch_forms OR NOT MARELOG_PCH OR MARELOG_CORE_ONLY)
    return()
  endif()
  add_library(marelog_pch_forms STATIC "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  target_link_libraries(marelog_pch_forms PRIVATE
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Network QCustomPlotQt6::QCustomPlotQt6)
  set_target_properties(marelog_pch_forms PROPERTIES AUTOMOC OFF)
  target_precompile_headers(marelog_pch_forms PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch_qt.h")

  if(MARELOG_TESTS)
    # Core tests get GoogleTest precompiled, form tests Qt, Qt Test and GoogleTest.
    foreach(kind IN ITEMS tests form_tests)
      set(holder marelog_pch_${kind})
      add_executable(${holder} "${PROJECT_SOURCE_DIR}/cmake/pch_holder_main.cpp")
      marelog_test_usage(${holder})
      set_target_properties(${holder} PROPERTIES AUTOMOC OFF)
      target_precompile_headers(${holder} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch_${kind}.h")
    endforeach()
    # The core tests of folders that also have form tests are object libraries: their holder is
    # an object library too, so that the position-independence flags match.
    add_library(marelog_pch_core_tests OBJECT "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
    marelog_test_usage(marelog_pch_core_tests)
    set_target_properties(marelog_pch_core_tests PROPERTIES AUTOMOC OFF)
    target_precompile_headers(marelog_pch_core_tests PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch_tests.h")
  endif()
endfunction()

# The holder of the core libraries' precompiled standard headers: a static library without Qt,
# compiled with the flags of every core library.
function(marelog_core_pch_holder)
  if(TARGET marelog_pch_core OR NOT MARELOG_PCH)
    return()
  endif()
  add_library(marelog_pch_core STATIC "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  find_package(Threads REQUIRED)
  target_link_libraries(marelog_pch_core PUBLIC Threads::Threads)
  set_target_properties(marelog_pch_core PROPERTIES AUTOMOC OFF)
  target_precompile_headers(marelog_pch_core PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch_core.h")
endfunction()

# Programs that the test build only compiles and links (benchmarks, fuzz drivers) are compiled
# without sanitizer instrumentation, which costs a third of a compile; they still link with the
# sanitizer runtime that the instrumented libraries need. Call it in their folder's CMakeLists.
macro(marelog_uninstrumented_directory)
  if(MARELOG_SANITIZE AND NOT MARELOG_FUZZ)
    get_directory_property(marelog_dir_options COMPILE_OPTIONS)
    list(FILTER marelog_dir_options EXCLUDE REGEX "^-f(no-)?sanitize")
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${marelog_dir_options}")
  endif()
endmacro()

# What every test program (and its precompiled-header holder) compiles and links with.
function(marelog_test_usage target)
  if(NOT TARGET marelog_qt_test)
    # Qt Test without its per-folder test-data definitions (no test uses QFINDTESTDATA): with
    # them every test program would define one macro differently and could not share a header.
    add_library(marelog_qt_test INTERFACE)
    target_link_libraries(marelog_qt_test INTERFACE $<LINK_ONLY:Qt6::Test>)
    target_include_directories(marelog_qt_test SYSTEM INTERFACE
      $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(marelog_qt_test INTERFACE QT_TESTLIB_LIB)
  endif()
  target_link_libraries(${target} PRIVATE
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Network QCustomPlotQt6::QCustomPlotQt6
    marelog_qt_test GTest::gmock GTest::gtest)
endfunction()

# Compile definitions of a folder's tests: on its test program and, where the folder's core tests
# are compiled apart, on those too.
function(marelog_test_definitions name)
  foreach(t IN ITEMS marelog_${name}_tests marelog_${name}_core_tests)
    if(TARGET ${t})
      target_compile_definitions(${t} PRIVATE ${ARGN})
    endif()
  endforeach()
endfunction()

# Number of GoogleTest cases in the given sources (TEST, TEST_F, TEST_P, TYPED_TEST lines).
function(marelog_count_tests out)
  set(count 0)
  foreach(f IN LISTS ARGN)
    file(STRINGS "${f}" lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
    list(LENGTH lines n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  set(${out} ${count} PARENT_SCOPE)
endfunction()

function(marelog_module)
  cmake_parse_arguments(M "" "NAME;TESTS_PER_SHARD" "CORE_DEPS;FORMS_DEPS;SUBDIRS" ${ARGN})
  set(core_lib marelog_${M_NAME})
  set(forms_lib marelog_${M_NAME}_forms)

  file(GLOB_RECURSE all_cpp CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(core_src "")
  set(forms_src "")
  set(test_src "")
  set(forms_test_src "")
  foreach(f IN LISTS all_cpp)
    file(RELATIVE_PATH rel "${CMAKE_CURRENT_SOURCE_DIR}" "${f}")
    set(is_forms FALSE)
    if(rel MATCHES "(^|/)(forms|reports)/" OR rel MATCHES "(^|/)charts/" OR rel MATCHES "(^|/)report/")
      set(is_forms TRUE)
    endif()
    if(rel MATCHES "(^|/)main\\.cpp$")
      continue()
    endif()
    if(rel MATCHES "_test\\.cpp$")
      if(is_forms)
        list(APPEND forms_test_src "${f}")
      else()
        list(APPEND test_src "${f}")
      endif()
    elseif(is_forms)
      list(APPEND forms_src "${f}")
    else()
      list(APPEND core_src "${f}")
    endif()
  endforeach()

  if(core_src)
    add_library(${core_lib} STATIC ${core_src})
  else()
    add_library(${core_lib} STATIC "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  target_include_directories(${core_lib} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  marelog_unity(${core_lib})
  target_link_libraries(${core_lib} PUBLIC ${M_CORE_DEPS})
  # Core sources hold no Qt classes: no moc scan.
  set_target_properties(${core_lib} PROPERTIES AUTOMOC OFF)
  find_package(Threads REQUIRED)
  target_link_libraries(${core_lib} PUBLIC Threads::Threads)
  if(MARELOG_PCH AND core_src)
    marelog_core_pch_holder()
    target_precompile_headers(${core_lib} REUSE_FROM marelog_pch_core)
  endif()

  if(MARELOG_CORE_ONLY)
    return()
  endif()

  if(forms_src)
    add_library(${forms_lib} STATIC ${forms_src})
  else()
    add_library(${forms_lib} STATIC "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  marelog_unity(${forms_lib})
  target_link_libraries(${forms_lib} PUBLIC ${core_lib} ${M_FORMS_DEPS}
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Network QCustomPlotQt6::QCustomPlotQt6)
  if(MARELOG_PCH)
    marelog_pch_holders()
    target_precompile_headers(${forms_lib} REUSE_FROM marelog_pch_forms)
  endif()

  if(MARELOG_TESTS AND (test_src OR forms_test_src))
    set(test_exe marelog_${M_NAME}_tests)
    if(forms_test_src AND test_src AND MARELOG_PCH)
      # Form tests reuse the Qt and GoogleTest header; core tests use names (signals, slots) that
      # Qt's keyword macros would rewrite. A target has one precompiled header, so the core tests
      # of a folder with form tests are an object library of their own on the GoogleTest header.
      set(core_tests marelog_${M_NAME}_core_tests)
      add_library(${core_tests} OBJECT ${test_src})
      marelog_unity(${core_tests})
      target_link_libraries(${core_tests} PRIVATE ${forms_lib} marelog_test_main)
      marelog_test_usage(${core_tests})
      target_precompile_headers(${core_tests} REUSE_FROM marelog_pch_core_tests)
      add_executable(${test_exe} ${forms_test_src})
      target_link_libraries(${test_exe} PRIVATE ${core_tests})
    else()
      add_executable(${test_exe} ${test_src} ${forms_test_src})
    endif()
    marelog_unity(${test_exe})
    target_link_libraries(${test_exe} PRIVATE ${forms_lib} marelog_test_main)
    marelog_test_usage(${test_exe})
    if(MARELOG_PCH)
      if(forms_test_src)
        target_precompile_headers(${test_exe} REUSE_FROM marelog_pch_form_tests)
      else()
        target_precompile_headers(${test_exe} REUSE_FROM marelog_pch_tests)
      endif()
    endif()

    if(NOT M_TESTS_PER_SHARD)
      set(M_TESTS_PER_SHARD ${MARELOG_TESTS_PER_SHARD})
    endif()
    marelog_count_tests(test_count ${test_src} ${forms_test_src})
    math(EXPR shards "(${test_count} + ${M_TESTS_PER_SHARD} - 1) / ${M_TESTS_PER_SHARD}")
    if(shards LESS 1)
      set(shards 1)
    endif()
    math(EXPR last "${shards} - 1")
    foreach(i RANGE ${last})
      math(EXPR number "${i} + 1")
      set(test_name "${test_exe}:${number}/${shards}")
      add_test(NAME "${test_name}" COMMAND ${test_exe})
      set_tests_properties("${test_name}" PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}"
        LABELS "${M_NAME}" TIMEOUT 600)
    endforeach()
  endif()
endfunction()
