# cmake -DCHECK=<house_check program> -DMODE=types-owners|component-includes
#     -DSOURCE_DIR=<src folder> -DWORK_DIR=<scratch parent folder> -P house_check_test.cmake
#
# Runs one of the folder checks on small trees made here: a clean tree, which must pass, and one
# tree for each kind of breach, which must fail and say what is wrong. Rows that must pass show
# what the check must not count (comments, strings, tests, forward declarations). Then the real
# tree, which must pass, and (types-owners) a copy of it with an acquisition record put back into
# types/, which must fail. Prints how many of the seeded breaches the check caught.
if(NOT CHECK OR NOT MODE OR NOT SOURCE_DIR OR NOT WORK_DIR)
  message(FATAL_ERROR "CHECK, MODE, SOURCE_DIR and WORK_DIR must be set")
endif()
# The trees go into a folder of this run's own inside WORK_DIR: two runs of the tests in one build
# folder do not write into each other's trees.
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND mktemp -d "${WORK_DIR}/run.XXXXXX"
  RESULT_VARIABLE rc OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "no scratch folder in ${WORK_DIR}")
endif()

set(problems "")
set(seeded 0)
set(caught 0)

# Runs the check on Tree; Expect is PASS or the text that its failure must hold.
function(expect name tree expect)
  execute_process(COMMAND "${CHECK}" "${MODE}" "${tree}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(problem "")
  if(expect STREQUAL "PASS")
    if(NOT rc EQUAL 0)
      set(problem "${name}: the check failed:\n${err}")
    endif()
  else()
    math(EXPR n "${seeded} + 1")
    set(seeded ${n} PARENT_SCOPE)
    if(rc EQUAL 0)
      set(problem "${name}: the check passed, though it should have failed with \"${expect}\"")
    else()
      math(EXPR n "${caught} + 1")
      set(caught ${n} PARENT_SCOPE)
      string(FIND "${err}" "${expect}" at)
      if(at EQUAL -1)
        set(problem "${name}: the failure does not say \"${expect}\":\n${err}")
      endif()
    endif()
  endif()
  if(problem)
    set(problems ${problems} "${problem}" PARENT_SCOPE)
  endif()
endfunction()

# The clean tree: a record and its array shared by two components (the record named through the
# array), a forward declaration of the record in one of them, a component and shared layers that
# include only what they may (a layer's windows on the windows of the layer below, on the cores of
# every layer below), a test with its helper header and the test support, and the program, which
# names and includes what it wires.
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
  file(WRITE "${dir}/analysis/timeseries/t.h" "#pragma once\n#include \"ui/u.h\"\n")
  file(WRITE "${dir}/analysis/reflection/r.h" "#pragma once\n#include <types/base.h>\n")
  file(WRITE "${dir}/tools/x.h" "#pragma once\n#include \"../numeric/n.h\"\n")
  file(WRITE "${dir}/numeric/n.h" "#pragma once\n#include \"types/base.h\"\n")
  file(WRITE "${dir}/ui/u.h" "#pragma once\n#include \"types/base.h\"\n")
  file(WRITE "${dir}/ui/forms/w.h" "#pragma once\n#include \"ui/u.h\"\n")
  file(WRITE "${dir}/datafiles/d.h" "#pragma once\n#include \"numeric/n.h\"\n")
  file(WRITE "${dir}/datafiles/forms/f.h"
    "#pragma once\n#include \"datafiles/d.h\"\n#include \"ui/forms/w.h\"\n#include \"ui/u.h\"\n")
  file(WRITE "${dir}/analysis/shared/s.h"
    "#pragma once\n#include \"datafiles/d.h\"\n#include \"ui/u.h\"\n")
  file(WRITE "${dir}/analysis/shared/forms/sf.h"
    "#pragma once\n#include \"datafiles/forms/f.h\"\n#include \"analysis/shared/s.h\"\n")
  file(WRITE "${dir}/testing/t.h" "#pragma once\n#include \"types/base.h\"\n")
  # A helper of numeric's tests that is not named as one: only tests include it.
  file(WRITE "${dir}/numeric/n_checks.h" "#pragma once\n#include \"testing/t.h\"\n")
  file(WRITE "${dir}/numeric/n_test.cpp"
    "#include \"numeric/n_checks.h\"\n#include \"testing/t.h\"\n")
  file(WRITE "${dir}/app/main_window.h" "#pragma once\n#include \"tools/x.h\"\n")
  # The program names a record of acquisition, which does not make it shared.
  file(WRITE "${dir}/app/main.cpp"
    "#include \"acquisition/a.h\"\n\nint main() { return sizeof(TOwnRecord*) == 0; }\n")
endfunction()

set(tree "${work}/clean")
make_tree("${tree}")
expect("the clean tree" "${tree}" PASS)

# One row: Name, what the check must say (PASS for a tree that must pass), then pairs of a file of
# the tree and its text. The file is added to (or replaces one of) the clean tree.
set(index 0)
function(row name says)
  math(EXPR n "${index} + 1")
  set(index ${n} PARENT_SCOPE)
  set(tree "${work}/case${n}")
  make_tree("${tree}")
  set(files ${ARGN})
  list(LENGTH files count)
  set(k 0)
  while(k LESS count)
    list(GET files ${k} file)
    math(EXPR k "${k} + 1")
    list(GET files ${k} text)
    math(EXPR k "${k} + 1")
    string(REPLACE "<S>" ";" text "${text}")
    file(WRITE "${tree}/${file}" "${text}")
  endwhile()
  expect("${name}" "${tree}" "${says}")
  set(seeded ${seeded} PARENT_SCOPE)
  set(caught ${caught} PARENT_SCOPE)
  set(problems ${problems} PARENT_SCOPE)
endfunction()

# Texts write "<S>" for a semicolon, which a CMake list cannot hold.
set(own_user "acquisition/own_user.cpp" "#include \"types/own.h\"\nTOwnRecord r<S>\n")
set(own "types/own.h" "#pragma once\nstruct TOwnRecord {\n  int A = 0<S>\n}<S>\n")
if(MODE STREQUAL "types-owners")
  set(alone "TOwnRecord (src/types/own.h) is used by src/acquisition alone")
  row("a record of one component, which the program names too" "${alone}" ${own} ${own_user})
  row("codes that no folder uses" "TOwnKind (src/types/own.h) is used by no folder outside it"
    "types/own.h" "#pragma once\nenum class TOwnKind : int {\n  A\n}<S>\n")
  row("a record copied back while its owner keeps its own"
    "TCopied is declared in src/types/copied.h and in src/acquisition/copied.h"
    "types/copied.h" "#pragma once\nstruct TCopied {}<S>\n"
    "acquisition/copied.h" "#pragma once\nstruct TCopied {\n  int A = 0<S>\n}<S>\n")
  row("a copy kept indented in its owner's namespace"
    "TCopied is declared in src/types/copied.h and in src/acquisition/copied.h"
    "types/copied.h" "#pragma once\nstruct TCopied {}<S>\n"
    "acquisition/copied.h" "#pragma once\nnamespace acq {\n  struct TCopied {\n    int A<S>\n  }<S>\n}\n")
  row("a second folder that names the type in a test only" "${alone}" ${own} ${own_user}
    "calibration/own_test.cpp" "#include \"types/own.h\"\nTOwnRecord t<S>\n")
  row("a second folder that names the type in a comment only" "${alone}" ${own} ${own_user}
    "calibration/other.cpp" "// TOwnRecord is acquisition's\n/* and TOwnRecord\n here */ int x<S>\n")
  row("a second folder that names the type in a string only" "${alone}" ${own} ${own_user}
    "calibration/other.cpp" "const char* s = \"TOwnRecord\"<S>\nconst char* r = R\"(TOwnRecord)\"<S>\n")
  row("a second folder that names the type in a helper header of its tests only" "${alone}"
    ${own} ${own_user}
    "calibration/own_checks.h" "#pragma once\n#include \"types/own.h\"\nTOwnRecord t<S>\n"
    "calibration/own_test.cpp" "#include \"calibration/own_checks.h\"\n")
  row("a second folder that names the type in a helper of a helper of its tests" "${alone}"
    ${own} ${own_user}
    "calibration/own_checks.h" "#pragma once\n#include \"types/own.h\"\nTOwnRecord t<S>\n"
    "calibration/own_more.h" "#pragma once\n#include \"calibration/own_checks.h\"\n"
    "calibration/own_test.cpp" "#include \"calibration/own_more.h\"\n")
  row("a record in a sub-folder of types/"
    "TOwnRecord (src/types/records/own.h) is used by src/acquisition alone"
    "types/records/own.h" "#pragma once\nstruct TOwnRecord {\n  int A = 0<S>\n}<S>\n"
    "acquisition/own_user.cpp" "#include \"types/records/own.h\"\nTOwnRecord r<S>\n")
  row("an indented record in a namespace" "${alone}"
    "types/own.h" "#pragma once\nnamespace own {\n  struct TOwnRecord {\n    int A = 0<S>\n  }<S>\n}\n"
    ${own_user})
  row("a typedef'd record" "${alone}"
    "types/own.h" "#pragma once\ntypedef struct {\n  int A<S>\n} TOwnRecord<S>\n" ${own_user})
  row("a record with an attribute" "${alone}"
    "types/own.h" "#pragma once\nstruct [[nodiscard]] TOwnRecord {\n  int A = 0<S>\n}<S>\n"
    ${own_user})
  row("a template record" "${alone}"
    "types/own.h" "#pragma once\ntemplate <class T>\nstruct TOwnRecord {\n  T A<S>\n}<S>\n"
    "acquisition/own_user.cpp" "#include \"types/own.h\"\nTOwnRecord<int> r<S>\n")
  row("types/ including a component" "src/types/base.h includes acquisition/a.h, which is not in types/"
    "types/base.h" "#pragma once\n#include \"acquisition/a.h\"\nstruct TBase {}<S>\n")
  row("types/ including a component with <...>"
    "src/types/base.h includes acquisition/a.h, which is not in types/"
    "types/base.h" "#pragma once\n#include <acquisition/a.h>\nstruct TBase {}<S>\n")
  row("types/ including a component by ../"
    "src/types/base.h includes ../acquisition/a.h, which is not in types/"
    "types/base.h" "#pragma once\n  #  include \"../acquisition/a.h\"\nstruct TBase {}<S>\n")
  # What the check must not count.
  row("a shared type named in comments, strings and tests of a third folder as well" PASS
    "tools/other.cpp" "// TOwnRecord\nconst char* s = \"TShared\"<S>\n"
    "numeric/own_test.cpp" "#include \"acquisition/a.h\"\nTShared s<S>\n")
  row("a header that a test and the code of a second folder include names the type" PASS
    ${own} ${own_user}
    "calibration/own_checks.h" "#pragma once\n#include \"types/own.h\"\nTOwnRecord t<S>\n"
    "calibration/own_test.cpp" "#include \"calibration/own_checks.h\"\n"
    "calibration/user.cpp" "#include \"calibration/own_checks.h\"\n")
  row("types/ naming a component in a comment and a string" PASS
    "types/base.h" "#pragma once\n// #include \"acquisition/a.h\"\nstruct TBase {}<S>\nconst char* k = \"#include <tools/x.h>\"<S>\n")
  row("a shared record declared in a namespace with attributes, used by two folders" PASS
    "types/own.h" "#pragma once\nnamespace own {\nstruct alignas(8) [[nodiscard]] TOwnRecord final {\n  int A<S>\n}<S>\n}\n"
    ${own_user} "tools/own_user.cpp" "#include <types/own.h>\nown::TOwnRecord r<S>\n")
elseif(MODE STREQUAL "component-includes")
  row("a component including a sibling" "src/calibration/c.cpp includes \"acquisition/a.h\""
    "calibration/c.cpp" "#include \"acquisition/a.h\"\n")
  row("a component including a sibling with <...>"
    "src/calibration/c.cpp includes <acquisition/a.h>"
    "calibration/c.cpp" "#include <acquisition/a.h>\n")
  row("an analysis component including a sibling by ../"
    "src/analysis/timeseries/t2.cpp includes \"../reflection/r.h\" (src/analysis/reflection/r.h)"
    "analysis/timeseries/t2.cpp" "#include \"../reflection/r.h\"\n")
  row("a window including another component by ../../"
    "src/processing/forms/p.cpp includes \"../../tools/x.h\" (src/tools/x.h)"
    "processing/forms/p.cpp" "#include \"../../tools/x.h\"\n")
  row("an indented include of a sibling"
    "src/automation/s.h includes \"acquisition/a.h\""
    "automation/s.h" "#pragma once\n  #  include \"acquisition/a.h\"\n")
  row("a component including the program" "src/tools/y.cpp includes \"app/main_window.h\""
    "tools/y.cpp" "#include \"app/main_window.h\"\n")
  row("a shared layer including a component"
    "src/ui/u.cpp includes \"tools/x.h\" (src/tools/x.h), from a shared layer"
    "ui/u.cpp" "#include \"tools/x.h\"\n")
  row("a shared layer including the program by ../"
    "src/numeric/m.cpp includes \"../app/main_window.h\" (src/app/main_window.h)"
    "numeric/m.cpp" "#include \"../app/main_window.h\"\n")
  # A component folder that no list names: the tree's folders are the components.
  set(harbour "harbour/h.h" "#pragma once\n#include \"types/base.h\"\n")
  row("a new component including a sibling" "src/harbour/h2.cpp includes \"acquisition/a.h\""
    ${harbour} "harbour/h2.cpp" "#include \"acquisition/a.h\"\n")
  row("a component including a new component" "src/calibration/c.cpp includes \"harbour/h.h\""
    ${harbour} "calibration/c.cpp" "#include \"harbour/h.h\"\n")
  row("a new analysis component including a sibling"
    "src/analysis/spectral/s.cpp includes \"analysis/reflection/r.h\""
    "analysis/spectral/s.cpp" "#include \"analysis/reflection/r.h\"\n")
  row("a shared layer including a new component"
    "src/numeric/m.cpp includes \"harbour/h.h\" (src/harbour/h.h), from a shared layer"
    ${harbour} "numeric/m.cpp" "#include \"harbour/h.h\"\n")
  # The order of the shared layers.
  row("numeric including datafiles"
    "src/numeric/m.cpp includes \"datafiles/d.h\" (src/datafiles/d.h), a shared layer above its own"
    "numeric/m.cpp" "#include \"datafiles/d.h\"\n")
  row("types including numeric by ../"
    "src/types/b.cpp includes \"../numeric/n.h\" (src/numeric/n.h), a shared layer above its own"
    "types/b.cpp" "#include \"../numeric/n.h\"\n")
  row("datafiles including ui"
    "src/datafiles/d.cpp includes <ui/u.h> (src/ui/u.h), a shared layer above its own"
    "datafiles/d.cpp" "#include <ui/u.h>\n")
  row("ui including analysis/shared"
    "src/ui/u2.cpp includes \"analysis/shared/s.h\" (src/analysis/shared/s.h), a shared layer above its own"
    "ui/u2.cpp" "#include \"analysis/shared/s.h\"\n")
  row("ui's windows including datafiles' windows"
    "src/ui/forms/w2.cpp includes \"datafiles/forms/f.h\" (src/datafiles/forms/f.h), a shared layer above its own"
    "ui/forms/w2.cpp" "#include \"datafiles/forms/f.h\"\n")
  # Core code and window code.
  row("a shared layer's core including its own windows"
    "src/ui/u2.cpp includes \"forms/w.h\" (src/ui/forms/w.h): core code includes window code"
    "ui/u2.cpp" "#include \"forms/w.h\"\n")
  row("a component's core including its own windows"
    "src/tools/y.cpp includes \"tools/forms/f.h\" (src/tools/forms/f.h): core code includes window code"
    "tools/forms/f.h" "#pragma once\n" "tools/y.cpp" "#include \"tools/forms/f.h\"\n")
  row("a component's core including a shared layer's windows"
    "src/calibration/c.cpp includes \"ui/forms/w.h\" (src/ui/forms/w.h): core code includes window code"
    "calibration/c.cpp" "#include \"ui/forms/w.h\"\n")
  row("a shared layer's core including the windows of a layer below"
    "src/analysis/shared/s2.cpp includes \"datafiles/forms/f.h\" (src/datafiles/forms/f.h): core code includes window code"
    "analysis/shared/s2.cpp" "#include \"datafiles/forms/f.h\"\n")
  # The test support is for tests.
  row("code including the test support"
    "src/numeric/m.cpp includes \"testing/t.h\" (src/testing/t.h): only tests include the test support"
    "numeric/m.cpp" "#include \"testing/t.h\"\n")
  row("a helper header that code includes too, including the test support"
    "src/numeric/n_checks.h includes \"testing/t.h\" (src/testing/t.h): only tests include the test support"
    "numeric/m.cpp" "#include \"numeric/n_checks.h\"\n")
  # What the check must not count.
  row("a test including the windows it tests and the test support" PASS
    "ui/u_test.cpp" "#include \"ui/forms/w.h\"\n#include \"testing/t.h\"\n")
  row("includes of siblings in comments and strings" PASS
    "calibration/c.cpp" "// #include \"acquisition/a.h\"\n/*\n#include <tools/x.h>\n*/\nconst char* s = \"#include \\\"tools/x.h\\\"\"<S>\n")
  row("includes of the own folder by ../ and of the layers below" PASS
    "tools/forms/f.cpp" "#include \"../x.h\"\n#include <numeric/n.h>\n#include \"ui/u.h\"\n")
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()

expect("the source tree" "${SOURCE_DIR}" PASS)
if(MODE STREQUAL "types-owners")
  # With the delayed start record of acquisition put back into types/ (its users unchanged, the
  # acquisition records including it from there) the real tree fails.
  set(real "${work}/real")
  file(COPY "${SOURCE_DIR}/" DESTINATION "${real}" FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp")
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
endif()

file(REMOVE_RECURSE "${work}")
message(STATUS "${MODE}: caught ${caught} of ${seeded} seeded breaches")
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "The ${MODE} check passes the clean trees and names every seeded breach")
