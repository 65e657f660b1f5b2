# cmake -DSOURCE_DIR=<src folder> -P check_types_owners.cmake
#
# Fails when src/types/ holds what only one folder uses. types/ keeps the records and helpers that
# several folders share; a component's own records live in its folder. For each type declared at
# file scope in a types/ header (struct, class, union, enum or alias at the start of a line):
#   - the folders outside types/ that name it (each analysis component and each shared layer
#     counts as a folder of its own) must be at least two. The program (app/) and the test support
#     (testing/) do not count: the program names every component's records when it wires them.
#     A type also counts as named where a type of types/ that names it in its definition is named
#     (the element of an array alias, the member records of a shared record).
#   - no folder outside types/ declares a type of the same name (a record copied back to types/
#     while its owner keeps its own);
#   - a types/ source includes no header outside types/ (types/ builds on nothing above it; its
#     tests may use the test support).
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# Types of types/ that one folder alone uses, with why they stay there (a header name stands for
# every type it declares).
set(exceptions
  # The array vocabulary of every layer: one table of aliases, each element type in every rank.
  "dynamic_arrays.h"
  # The stream machinery: archives, section readers, field tables and the versioned writer, whose
  # helper types serve the shared readers and writers of every component's project sections.
  "project_archive.h" "project_section_reader.h" "record_fields.h" "versioned_writer.h"
  # Test support of the shared band-pass fields, which the program's tests use too.
  "band_pass_fields_test_support.h"
  # The stored mode codes of the analysis records, kept in one table of codes.
  "mode_codes.h"
  # The list form of the shared gauge set-up record, streamed beside it in shared_record_streams.
  "WaveGaugeArray"
  # What the project stream's detection of a project file returns; the program reads it too.
  "TProjectType"
  # The mail service that the program implements and acquisition calls.
  "TEMailSender" "TNoEMailSender"
  # The refusal that the shared input ranges give (input_ranges.h, used by presentation too).
  "TInputRefusal"
)

# The folder a source belongs to: analysis/<name> for the analysis folders, else its top folder.
function(owner_folder file out)
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
  string(REGEX MATCH "^analysis/[^/]+" folder "${rel}")
  if(NOT folder)
    string(REGEX MATCH "^[^/]+" folder "${rel}")
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# The lines of a source as a list. Semicolons and square brackets, which a CMake list would read as
# its own syntax, become "<S>", "(" and ")" in the text of the lines.
function(read_lines file out)
  file(READ "${file}" text)
  string(REPLACE ";" "<S>" text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(decl_regex
  "^((enum class|enum struct|struct|class|union|enum)[ \t]+[A-Za-z_][A-Za-z0-9_]*([ \t]+final)?[ \t]*([:{].*)?|using[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*=.*)$")
function(declared_name line out)
  if(line MATCHES "^using[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(line MATCHES "^(enum class|enum struct|struct|class|union|enum)[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
    set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(failures "")

# The types of types/, their headers and the names their definitions use.
file(GLOB type_headers "${SOURCE_DIR}/types/*.h")
set(types "")
foreach(header IN LISTS type_headers)
  get_filename_component(header_name "${header}" NAME)
  read_lines("${header}" lines)
  set(current "")
  foreach(line IN LISTS lines)
    if(line MATCHES "${decl_regex}")
      declared_name("${line}" current)
      if(current)
        list(APPEND types "${current}")
        set(header_of_${current} "${header_name}")
        set(uses_of_${current} "")
        string(REGEX MATCH "^using" alias "${line}")
      endif()
    endif()
    if(current)
      # An alias ends at its semicolon, a definition at the closing brace at the start of a line.
      string(REGEX REPLACE "//.*" "" code "${line}")
      string(REGEX MATCHALL "[A-Z][A-Za-z0-9_]*" words "${code}")
      list(APPEND uses_of_${current} ${words})
      if((alias AND code MATCHES "<S>") OR (NOT alias AND line MATCHES "^}"))
        set(current "")
      endif()
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES types)

# types/ includes nothing above it.
file(GLOB type_sources "${SOURCE_DIR}/types/*.h" "${SOURCE_DIR}/types/*.cpp")
foreach(file IN LISTS type_sources)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" path "${line}")
    if(path MATCHES "/" AND NOT path MATCHES "^types/"
       AND NOT (file MATCHES "_test\\.cpp$" AND path MATCHES "^testing/"))
      file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
      list(APPEND failures "src/${shown} includes ${path}, which is not in types/")
    endif()
  endforeach()
endforeach()

# The names each folder outside types/ uses, and the types it declares itself.
file(GLOB_RECURSE sources "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(folders "")
foreach(file IN LISTS sources)
  owner_folder("${file}" folder)
  if(folder STREQUAL "types" OR folder STREQUAL "app" OR folder STREQUAL "testing"
     OR folder STREQUAL "")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "${folder}" key)
  if(NOT folder IN_LIST folders)
    list(APPEND folders "${folder}")
    set(words_${key} "")
  endif()
  file(READ "${file}" text)
  string(REGEX MATCHALL "[A-Z][A-Za-z0-9_]*" words "${text}")
  list(APPEND words_${key} ${words})
  if(file MATCHES "\\.h$")
    read_lines("${file}" lines)
    list(FILTER lines INCLUDE REGEX "${decl_regex}")
    foreach(line IN LISTS lines)
      declared_name("${line}" name)
      if(name AND name IN_LIST types)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        list(APPEND failures
          "${name} is declared in src/types/${header_of_${name}} and in src/${shown}")
      endif()
    endforeach()
  endif()
endforeach()

foreach(type IN LISTS types)
  set(users_of_${type} "")
endforeach()
foreach(folder IN LISTS folders)
  string(MAKE_C_IDENTIFIER "${folder}" key)
  list(REMOVE_DUPLICATES words_${key})
  foreach(type IN LISTS types)
    if(type IN_LIST words_${key})
      list(APPEND users_of_${type} "${folder}")
    endif()
  endforeach()
endforeach()

# Users of a type of types/ use the types its definition names.
set(changed TRUE)
while(changed)
  set(changed FALSE)
  foreach(type IN LISTS types)
    foreach(used IN LISTS uses_of_${type})
      if(used STREQUAL type OR NOT used IN_LIST types)
        continue()
      endif()
      foreach(folder IN LISTS users_of_${type})
        if(NOT folder IN_LIST users_of_${used})
          list(APPEND users_of_${used} "${folder}")
          set(changed TRUE)
        endif()
      endforeach()
    endforeach()
  endforeach()
endwhile()

foreach(type IN LISTS types)
  if(type IN_LIST exceptions OR header_of_${type} IN_LIST exceptions)
    continue()
  endif()
  list(LENGTH users_of_${type} n)
  if(n LESS 2)
    if(n EQUAL 0)
      set(who "no folder outside it")
    else()
      set(who "src/${users_of_${type}} alone")
    endif()
    list(APPEND failures
      "${type} (src/types/${header_of_${type}}) is used by ${who}: it belongs to its owner")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "types/ holds what is not shared:\n  ${text}")
endif()
list(LENGTH types count)
message(STATUS "Each of the ${count} types of types/ is shared or a stated exception")
