# cvx_add_gtest(<name> SOURCES <files...> [LIBS <targets...>])
# Builds one GoogleTest program and registers it with ctest: as one entry by default, or with
# -DCVX_GTEST_CASES=ON (host tree) each of its cases as an entry of its own, <name>.<Suite>.<Case>
# (a case per program for the tests over the programs of a folder; parameters by their number), so
# that `ctest -R` runs a single case, a failure names it, and long cases run side by side. ctest
# lists the cases when it starts (not at build time, which would run every test program once more
# in each build), again only after the program changed. A case's entry runs the case client
# (tests/harness): a resident server of the program, started by the first case, forks a copy of
# itself for each case, so that a case starts from the program's state after its start, as in a
# process of its own, without paying for the program's start and set-up again. Even so an entry
# per case costs a whole host run about 60 % more processor time (ctest's own start of each entry
# is most of it), which is why it is not the default. The program run by hand is a plain
# GoogleTest program. The host's test programs link the C++ library statically, which takes about
# 40 % off a start (dynamic relocations and symbol lookups). In the i386 tree the program is always
# one entry, run through CMAKE_CROSSCOMPILING_EMULATOR, whose own start costs about 0.2 s. In both
# trees its sources are compiled in batches (cmake/CvxUnityBuild), so that GoogleTest and the
# headers under test are parsed once per batch, not once per source.
include(GoogleTest)
option(CVX_GTEST_CASES "Register each GoogleTest case as a ctest entry of its own (host tree)" OFF)

# The test programs' own code (their sources outside src/: test cases, fixtures and test-only
# helpers) is compiled with these options in the default build instead of -O2 -g1: optimizing
# GoogleTest's expanded assertions costs about a third of a test unit's compile time and buys
# little at run time, where the libraries and tools under test (always built with the tree's own
# flags) do the work. Set to an empty string to compile the tests like the rest of the tree.
set(CVX_TEST_CODE_OPTIONS "-Og;-g0" CACHE STRING
    "Compile options of the test programs' own sources in the default build (RelWithDebInfo)")

# Gives the C++ sources of <target> that lie outside src/ the options above.
function(cvx_compile_as_test_code target)
  if(NOT CVX_TEST_CODE_OPTIONS)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(base ${target} SOURCE_DIR)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  set(options "")
  foreach(option IN LISTS CVX_TEST_CODE_OPTIONS)
    list(APPEND options "$<$<CONFIG:RelWithDebInfo>:${option}>")
  endforeach()
  set(library_root ${CMAKE_SOURCE_DIR}/src)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${base} OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX library_root ${path} NORMALIZE library_source)
    if(NOT library_source)
      set_property(SOURCE ${source} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${options})
    endif()
  endforeach()
endfunction()

function(cvx_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  cvx_compile_as_test_code(${name})
  if(CVX_UNITY_BUILD)
    cvx_unity_build(${name})
  endif()
  if(CVX_TARGET_I386)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  else()
    # The main function with the case server (tests/harness).
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest cvx_test_main)
  endif()
  if(NOT CVX_TARGET_I386 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  if(CVX_GTEST_CASES AND NOT CVX_TARGET_I386)
    # gtest_discover_tests puts the program's "emulator" before it in each entry and in the listing:
    # the case client, which runs any command line but a single case's as it stands.
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR $<TARGET_FILE:cvx_case_client>)
    add_dependencies(${name} cvx_case_client)
    gtest_discover_tests(${name} TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         NO_PRETTY_VALUES NO_PRETTY_TYPES PROPERTIES TIMEOUT 600)
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# The targets of <folder> and its subfolders that the default target builds (<out>).
function(cvx_targets_built_by_default folder out)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  set(built "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT excluded)
      list(APPEND built ${target})
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    get_property(excluded DIRECTORY ${subfolder} PROPERTY EXCLUDE_FROM_ALL)
    if(NOT excluded)
      cvx_targets_built_by_default(${subfolder} more)
      list(APPEND built ${more})
    endif()
  endforeach()
  set(${out} ${built} PARENT_SCOPE)
endfunction()

# cvx_add_tested_target(<name> FOLDERS <folders...>)
# A target that builds what the default target builds in <folders>: scripts/test builds the tools,
# libraries and test programs this way and leaves out the benchmarks, which no test runs (a plain
# build still builds them).
function(cvx_add_tested_target name)
  cmake_parse_arguments(ARG "" "" "FOLDERS" ${ARGN})
  add_custom_target(${name})
  foreach(folder IN LISTS ARG_FOLDERS)
    cvx_targets_built_by_default(${folder} targets)
    if(targets)
      add_dependencies(${name} ${targets})
    endif()
  endforeach()
endfunction()
