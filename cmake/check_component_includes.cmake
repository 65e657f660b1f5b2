# cmake -DSOURCE_DIR=<src folder> -P check_component_includes.cmake
#
# Fails when a component folder includes another component's folder. A component builds on the
# shared layers (analysis/shared, ui, numeric, types, datafiles, presentation) and on nothing of
# its siblings; the program (app/) wires them together. A component's records and their project
# streams live in its own folder; types/ holds only what several components use.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(components acquisition calibration processing automation tools
  analysis/timeseries analysis/reflection analysis/directional)

set(failures "")
foreach(component IN LISTS components)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${component}/*.h" "${SOURCE_DIR}/${component}/*.cpp")
  set(others ${components})
  list(REMOVE_ITEM others ${component})
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" path "${line}")
      foreach(other IN LISTS others)
        string(LENGTH "${other}/" n)
        string(SUBSTRING "${path}" 0 ${n} head)
        if(head STREQUAL "${other}/")
          file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
          list(APPEND failures "src/${shown} includes ${path}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "A component includes another component's folder:\n  ${text}")
endif()
message(STATUS "No component includes another component's folder")
