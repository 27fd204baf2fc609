# zz_include_root(TARGET SCOPE) — gives TARGET an include folder that holds only its own
# source folder: a folder in the build tree with a link to the calling folder at the same path
# below the project root (build/include/zz_color/color -> color/). Including "color/ulut.h"
# then works for the library and for whoever links it, and no other folder of the tree can be
# reached through it: a library sees exactly the headers of what it links.
function(zz_include_root target scope)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# zz_library(NAME [SOURCES ...] [PUBLIC ...] [PRIVATE ...]) — one static library per unit group
# (header-only without SOURCES), linked into the plug-in module and the tests. PUBLIC names the
# libraries whose headers the library's own headers include; PRIVATE those only its sources use.
function(zz_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zz_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SOURCES)
    if(ARG_PRIVATE)
      message(FATAL_ERROR "zz_library(${name}): a header-only library has no private dependencies")
    endif()
    add_library(${name} INTERFACE)
    zz_include_root(${name} INTERFACE)
    if(ARG_PUBLIC)
      target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  zz_include_root(${name} PUBLIC)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()

# zz_tests_root(TARGET) — the include folder of the tests' own helpers ("tests/support/...").
function(zz_tests_root target)
  set(root ${PROJECT_BINARY_DIR}/include/tests)
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/tests ${root}/tests SYMBOLIC)
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# zz_test_program(NAME DEPS ...) — one GoogleTest program per subsystem, built from
# every *_test.cpp in the calling folder and its sub-folders.
function(zz_test_program name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  # The shared test helpers (tests/support, tests/platform/fs, ...) and what the program links.
  zz_tests_root(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    ZZ_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    ZZ_BUILD_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# zz_benchmark(NAME SOURCE DEPS ...) — one Google Benchmark program under bench/.
function(zz_benchmark name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  zz_tests_root(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# zz_soname(VAR LIBRARY) — the shared-object name of the library file LIBRARY (a path or a
# link to it: libtiff.so -> libtiff.so.6.0.0 gives libtiff.so.6), for code that loads the
# library itself on first use rather than linking it.
function(zz_soname var library)
  get_filename_component(real "${library}" REALPATH)
  get_filename_component(name "${real}" NAME)
  string(REGEX REPLACE "^(.+\\.so\\.[0-9]+).*$" "\\1" soname "${name}")
  if(NOT soname MATCHES "\\.so\\.[0-9]+$")
    message(FATAL_ERROR "the shared-object name of ${library} cannot be told")
  endif()
  set(${var} ${soname} PARENT_SCOPE)
endfunction()
