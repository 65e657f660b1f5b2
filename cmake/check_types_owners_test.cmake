# cmake -DCHECK=<check_types_owners.cmake> -DSOURCE_DIR=<src folder> -DWORK_DIR=<scratch folder>
#     -P check_types_owners_test.cmake
#
# Runs the types/ owner check on small trees made here and on a copy of the real tree with an
# acquisition record put back into types/: each tree passes or fails as it should, and a failure
# names what is wrong.
if(NOT CHECK OR NOT SOURCE_DIR OR NOT WORK_DIR)
  message(FATAL_ERROR "CHECK, SOURCE_DIR and WORK_DIR must be set")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")

set(problems "")

# Runs the check on Tree; Expect is PASS or the text that its failure must hold.
function(expect name tree expect)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${CHECK}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(problem "")
  if(expect STREQUAL "PASS")
    if(NOT rc EQUAL 0)
      set(problem "${name}: the check failed:\n${err}")
    endif()
  elseif(rc EQUAL 0)
    set(problem "${name}: the check passed, though it should have failed with \"${expect}\"")
  else()
    # The message is wrapped by CMake: compare without line breaks and indents.
    string(REGEX REPLACE "[ \t\r\n]+" " " flat "${err}")
    string(FIND "${flat}" "${expect}" at)
    if(at EQUAL -1)
      set(problem "${name}: the failure does not say \"${expect}\":\n${err}")
    endif()
  endif()
  if(problem)
    set(problems ${problems} "${problem}" PARENT_SCOPE)
  endif()
endfunction()

# A small tree: a record and its array shared by two components, the array named by both (the
# record through it), a forward declaration of the record in one of them, and what the program
# names beside them.
function(make_tree dir)
  file(WRITE "${dir}/types/shared.h" "#pragma once\n#include <vector>\n\n"
    "#include \"types/base.h\"\n\n"
    "// One shared record.\nstruct TShared {\n  int Count = 0;\n  TBase Base;\n};\n"
    "using TSharedArray =\n    std::vector<TShared>;\n")
  file(WRITE "${dir}/types/base.h" "#pragma once\n\nstruct TBase {\n  int A = 0;\n};\n")
  file(WRITE "${dir}/acquisition/a.h"
    "#pragma once\n#include \"types/shared.h\"\n\nstruct TShared;\nvoid F(TSharedArray& s);\n")
  file(WRITE "${dir}/calibration/b.cpp"
    "#include \"types/shared.h\"\n\nvoid G(const TSharedArray& s) {}\n")
  # The program names a record of acquisition, which does not make it shared.
  file(WRITE "${dir}/app/main.cpp"
    "#include \"acquisition/a.h\"\n\nint main() { return sizeof(TOwnRecord*) == 0; }\n")
endfunction()

set(base "${WORK_DIR}/base")
make_tree("${base}")
expect("shared records" "${base}" PASS)

# Each case: a name, two files of the tree with their texts ("<S>" for a semicolon, which a CMake
# list cannot hold), and what the check must say.
set(cases
  "a record of one component, which the program names too"
  "types/own.h" "#pragma once\nstruct TOwnRecord {\n  int A = 0<S>\n}<S>\n"
  "acquisition/own_user.cpp" "#include \"types/own.h\"\nTOwnRecord r<S>\n"
  "TOwnRecord (src/types/own.h) is used by src/acquisition alone"

  "codes that no folder uses"
  "types/own.h" "#pragma once\nenum class TOwnKind : int {\n  A\n}<S>\n"
  "calibration/other.cpp" "int Other() { return 0<S> }\n"
  "TOwnKind (src/types/own.h) is used by no folder outside it"

  "a record copied back while its owner keeps its own"
  "types/copied.h" "#pragma once\nstruct TCopied {}<S>\n"
  "acquisition/copied.h" "#pragma once\nstruct TCopied {\n  int A = 0<S>\n}<S>\nvoid H(TCopied&)<S>\n"
  "TCopied is declared in src/types/copied.h and in src/acquisition/copied.h"

  "types/ including a component"
  "types/base.h" "#pragma once\n#include \"acquisition/a.h\"\nstruct TBase {}<S>\n"
  "calibration/base_user.cpp" "#include \"types/base.h\"\n"
  "src/types/base.h includes acquisition/a.h, which is not in types/"
)
set(n 0)
list(LENGTH cases count)
while(n LESS count)
  list(SUBLIST cases ${n} 6 c)
  list(GET c 0 name)
  list(GET c 1 file1)
  list(GET c 2 text1)
  list(GET c 3 file2)
  list(GET c 4 text2)
  list(GET c 5 says)
  math(EXPR n "${n} + 6")
  math(EXPR index "${n} / 6")
  set(tree "${WORK_DIR}/case${index}")
  make_tree("${tree}")
  foreach(text IN ITEMS text1 text2)
    string(REPLACE "<S>" ";" ${text} "${${text}}")
  endforeach()
  file(WRITE "${tree}/${file1}" "${text1}")
  file(WRITE "${tree}/${file2}" "${text2}")
  expect("${name}" "${tree}" "${says}")
endwhile()

# The real tree passes; with the delayed start record of acquisition put back into types/ (its
# users unchanged, the acquisition records including it from there) it fails.
expect("the source tree" "${SOURCE_DIR}" PASS)
set(real "${WORK_DIR}/real")
file(COPY "${SOURCE_DIR}/" DESTINATION "${real}" PATTERN "*.h" PATTERN "*.cpp")
file(READ "${real}/acquisition/acquisition_records.h" records)
string(REGEX MATCH "struct TDelayedStartConfig {[^}]*};\n" record "${records}")
if(NOT record)
  list(APPEND problems "TDelayedStartConfig is not in src/acquisition/acquisition_records.h")
else()
  string(REPLACE "${record}" "" records "${records}")
  string(REPLACE "#include \"types/dynamic_arrays.h\""
    "#include \"types/delayed_start.h\"\n#include \"types/dynamic_arrays.h\"" records "${records}")
  file(WRITE "${real}/acquisition/acquisition_records.h" "${records}")
  file(WRITE "${real}/types/delayed_start.h" "#pragma once\n#include <cstdint>\n\n${record}")
  expect("an acquisition record back in types/" "${real}"
    "TDelayedStartConfig (src/types/delayed_start.h) is used by src/acquisition alone")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "The types/ owner check passes shared trees and names what is not shared")
