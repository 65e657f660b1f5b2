# marelog_module(NAME <name> [CORE_DEPS <libs...>] [FORMS_DEPS <libs...>])
#
# Builds the folder it is called from:
#   marelog_<name>        static library of the core sources (*.cpp at the top and in core
#                          sub-folders, no Qt)
#   marelog_<name>_forms  static library of forms/ and reports/ sources (Qt Widgets)
#   marelog_<name>_tests  one GoogleTest program of every *_test.cpp below the folder
# Sources are globbed, so adding a file needs no edit here.
function(marelog_module)
  cmake_parse_arguments(M "" "NAME" "CORE_DEPS;FORMS_DEPS;SUBDIRS" ${ARGN})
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
  target_link_libraries(${core_lib} PUBLIC ${M_CORE_DEPS})
  find_package(Threads REQUIRED)
  target_link_libraries(${core_lib} PUBLIC Threads::Threads)

  if(MARELOG_CORE_ONLY)
    return()
  endif()

  if(forms_src)
    add_library(${forms_lib} STATIC ${forms_src})
  else()
    add_library(${forms_lib} STATIC "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  target_link_libraries(${forms_lib} PUBLIC ${core_lib} ${M_FORMS_DEPS}
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Network QCustomPlotQt6::QCustomPlotQt6)

  if(MARELOG_TESTS AND (test_src OR forms_test_src))
    set(test_exe marelog_${M_NAME}_tests)
    add_executable(${test_exe} ${test_src} ${forms_test_src})
    target_link_libraries(${test_exe} PRIVATE ${forms_lib} marelog_test_main Qt6::Test
      GTest::gmock GTest::gtest)
    target_compile_definitions(${test_exe} PRIVATE
      MARELOG_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata")
    gtest_discover_tests(${test_exe} DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  endif()
endfunction()
