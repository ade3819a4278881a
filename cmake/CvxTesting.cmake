# cvx_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [SHARDS <n>] [PROPERTIES <p...>])
# Builds one GoogleTest program and registers it with ctest, each entry with the test properties
# <properties...> (name, value, ...) besides its time limit. The entries are chosen when ctest
# reads the tree, by the environment variable CVX_TEST_ENTRIES:
#  - unset or "cases": an entry per case, <name>.<Suite>.<Case> (a case per program for the tests
#    over the programs of a folder; parameters by their number), so that `ctest -N` lists the
#    cases, `ctest -R` runs single ones and a failure names its case. ctest lists the cases when it
#    starts (not at build time, which would run every test program once more in each build), again
#    only after the program changed. In the host tree a case's entry runs the case client
#    (tests/harness): a resident server of the program, started by the first case, forks a copy of
#    itself for each case, so that a case starts from the program's state after its start, as in a
#    process of its own, without paying for the program's start and set-up again. In the i386 tree
#    a case's entry starts the program under the tree's emulator.
#  - "programs": an entry per program (or per shard of it, <name>.shard<k>, where SHARDS splits a
#    long program with GoogleTest's own sharding), whose output names each failing case. A whole
#    run costs far less this way: every ctest entry costs a process start of ctest's own (a fork
#    of ctest, about 4 ms of processor time here by bench/scripts/ctestEntryCost.sh, more under
#    load), which no entry of ours can avoid, and the cases are thousands of entries in the host
#    tree; in the i386 tree each entry also starts the emulator (about 0.2 s). scripts/test runs
#    both trees' tests so.
# The program run by hand is a plain GoogleTest program. The host's test programs link the C++
# library statically, which takes about 40 % off a start (dynamic relocations and symbol
# lookups). In the i386 tree every entry runs through CMAKE_CROSSCOMPILING_EMULATOR. In both
# trees its sources are compiled in batches (cmake/CvxUnityBuild), so that GoogleTest and the
# headers under test are parsed once per batch, not once per source.
include(GoogleTest)

# The Python interpreter of the tests' scripts, by its own path: where `python3` is a version
# manager's wrapper script (pyenv's shim), each start through it costs over a second of processor
# time here, against a tenth of one for the interpreter itself.
find_program(CVX_PYTHON_LAUNCHER python3 REQUIRED)
execute_process(COMMAND ${CVX_PYTHON_LAUNCHER} -c "import sys; print(sys.executable)"
                OUTPUT_VARIABLE CVX_PYTHON OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE python_found)
if(NOT python_found EQUAL 0 OR NOT EXISTS "${CVX_PYTHON}")
  set(CVX_PYTHON ${CVX_PYTHON_LAUNCHER})
endif()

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

# The entries of one whole program: the program itself (<name>), or with <shards> above 1 one entry
# per shard (<name>.shard1 ...), each with GoogleTest's sharding variables. <out>: for each entry,
# its name and its environment ("-" for none) as two list elements.
function(cvx_program_entries name shards out)
  set(entries "")
  if(shards GREATER 1)
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      math(EXPR number "${shard} + 1")
      list(APPEND entries ${name}.shard${number} "GTEST_TOTAL_SHARDS=${shards},GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    list(APPEND entries ${name} -)
  endif()
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

# cvx_add_sharded_test(<name> <shards> COMMAND <command...> [ENVIRONMENT <settings...>] [TIMEOUT <s>])
# Adds the test <name> running <command>, or with <shards> above 1 the tests <name>.shard1 ...,
# each with GoogleTest's sharding variables besides <settings>, so that a GoogleTest program in
# <command> runs only its shard's cases. Each entry's time limit is <s> (600 by default).
function(cvx_add_sharded_test name shards)
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND;ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  cvx_program_entries(${name} ${shards} entries)
  while(entries)
    list(POP_FRONT entries entry sharding)
    set(environment ${ARG_ENVIRONMENT})
    if(NOT sharding STREQUAL "-")
      string(REPLACE "," ";" sharding "${sharding}")
      list(APPEND environment ${sharding})
    endif()
    add_test(NAME ${entry} COMMAND ${ARG_COMMAND})
    set_tests_properties(${entry} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    if(environment)
      set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${environment}")
    endif()
  endwhile()
endfunction()

# Registers the program <name>: its cases as gtest_discover_tests finds them, or the program (its
# shards) when CVX_TEST_ENTRIES is "programs", each entry with the test properties <properties>
# besides its time limit. ctest includes the discovery's own file only when it registers cases, so
# that a run by programs never starts the programs to list their cases.
function(cvx_register_gtest name shards properties)
  # gtest_discover_tests puts the program's "emulator" before it in each entry and in the listing.
  # In the host tree that is the case client, which runs any command line but a single case's as
  # it stands; in the i386 tree the tree's emulator, and each case is a process of its own.
  set(launcher "")
  if(CVX_TARGET_I386)
    foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
      string(APPEND launcher "[==[${word}]==] ")
    endforeach()
  else()
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR $<TARGET_FILE:cvx_case_client>)
    add_dependencies(${name} cvx_case_client)
  endif()
  set(quotedProperties "")
  foreach(word IN LISTS properties)
    string(APPEND quotedProperties " [==[${word}]==]")
  endforeach()
  get_property(earlier DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  gtest_discover_tests(${name} TEST_PREFIX ${name}. DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       NO_PRETTY_VALUES NO_PRETTY_TYPES PROPERTIES TIMEOUT 600 ${properties})
  get_property(discovery DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(REMOVE_ITEM discovery ${earlier} "")
  cvx_program_entries(${name} ${shards} entries)
  set(programs "")
  while(entries)
    list(POP_FRONT entries entry environment)
    string(APPEND programs "  add_test([==[${entry}]==] ${launcher}[==[$<TARGET_FILE:${name}>]==])\n"
           "  set_tests_properties([==[${entry}]==] PROPERTIES TIMEOUT 600 WORKING_DIRECTORY "
           "[==[${CMAKE_CURRENT_BINARY_DIR}]==]${quotedProperties})\n")
    if(NOT environment STREQUAL "-")
      string(REPLACE "," ";" environment "${environment}")
      string(APPEND programs "  set_tests_properties([==[${entry}]==] PROPERTIES ENVIRONMENT [==[${environment}]==])\n")
    endif()
  endwhile()
  set(entries ${CMAKE_CURRENT_BINARY_DIR}/${name}_entries.cmake)
  set(cases "")
  foreach(file IN LISTS discovery)
    string(APPEND cases "  include([==[${file}]==])\n")
  endforeach()
  file(GENERATE OUTPUT ${entries}
       CONTENT "if(\"\$ENV{CVX_TEST_ENTRIES}\" STREQUAL \"programs\")\n${programs}else()\n${cases}endif()\n")
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${earlier} ${entries})
endfunction()

function(cvx_add_gtest name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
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
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
  endif()
  cvx_register_gtest(${name} ${ARG_SHARDS} "${ARG_PROPERTIES}")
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
