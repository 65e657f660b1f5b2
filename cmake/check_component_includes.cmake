# cmake -DSOURCE_DIR=<src folder> -P check_component_includes.cmake
#
# Fails when a component folder includes another component's folder. A component builds on the
# shared layers (analysis/shared, ui, numeric, types, datafiles, presentation) and on nothing of
# its siblings; the program (app/) wires them together.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(components acquisition calibration processing automation tools
  analysis/timeseries analysis/reflection analysis/directional)

# Pending: the post-analysis steps of automation still call the analysis and processing workers
# and reports directly. Remove this line once they go through the shared layer.
set(allowed_automation analysis/timeseries analysis/reflection analysis/directional processing)

set(failures "")
foreach(component IN LISTS components)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${component}/*.h" "${SOURCE_DIR}/${component}/*.cpp")
  set(others ${components})
  list(REMOVE_ITEM others ${component})
  string(REPLACE "/" "_" key "${component}")
  if(DEFINED allowed_${key})
    list(REMOVE_ITEM others ${allowed_${key}})
  endif()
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
