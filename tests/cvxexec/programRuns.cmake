# Every program that runs (tests/programs/run, the corpus under tests/programs/corpus/<area>/ and
# the examples that exit with a number) is compiled by the host tree's cvxc with each option set,
# linked and run: one test per program and option set, named program_<area>_<name>_<set>, so that a
# failure names its program. The import libraries are written once by a fixture.
set(program_libraries ${CMAKE_CURRENT_BINARY_DIR}/program-libraries)
add_test(NAME program_import_libraries
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/makeImportLibraries.sh ${CVX_HOST_TREE}/src/cvxlink/cvxlink
                 $<TARGET_FILE:cvxexec> ${CMAKE_CROSSCOMPILING_EMULATOR} ${program_libraries})
set_tests_properties(program_import_libraries PROPERTIES FIXTURES_SETUP program_libraries)

set(program_tools ${CVX_HOST_TREE}/src/cvxc/cvxc ${CVX_HOST_TREE}/src/cvxlink/cvxlink $<TARGET_FILE:cvxexec>
                  ${CMAKE_CROSSCOMPILING_EMULATOR} ${CVX_STARTUP_OBJECT} ${program_libraries})

file(GLOB run_programs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/programs/run/*.cvx)
file(GLOB corpus_programs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/programs/corpus/*/*.cvx)
foreach(program IN LISTS run_programs corpus_programs ${CMAKE_SOURCE_DIR}/examples/countdown42.cvx)
  get_filename_component(name ${program} NAME_WE)
  get_filename_component(area ${program} DIRECTORY)
  get_filename_component(area ${area} NAME)
  foreach(set default noopt debug)
    set(test program_${area}_${name}_${set})
    add_test(NAME ${test}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/runOptionSet.sh ${program_tools}
                     ${CMAKE_CURRENT_BINARY_DIR}/programs/${area}/${name}/${set} ${set} ${program})
    set_tests_properties(${test} PROPERTIES TIMEOUT 900 FIXTURES_REQUIRED program_libraries SKIP_RETURN_CODE 77)
    # The runs of the default options keep the collector's parallel marking; the other option sets
    # start it with one marker, which is cheaper under the emulator.
    if(NOT set STREQUAL default)
      set_tests_properties(${test} PROPERTIES ENVIRONMENT ${short_runs_environment})
    endif()
  endforeach()
endforeach()

# Generated programs (tests/tools/programGenerator.py with the groups of constructs of
# tests/tools/generatorGroups, three turning with the seed): a fixed batch of 200 seeds in eight parts
# that run in parallel, each program checked against the result the generator computed, the option
# set turning with the seed; and a batch spoilt by small mistakes, each of which must get a
# positioned diagnostic from cvxc and no internal error. scripts/generated-programs runs any number.
foreach(first 1 26 51 76 101 126 151 176)
  add_test(NAME generated_programs_${first}
           COMMAND ${CVX_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/runGeneratedPrograms.py --tools ${program_tools}
                   --work ${CMAKE_CURRENT_BINARY_DIR}/generated --seed ${first} --count 25)
  set_tests_properties(generated_programs_${first} PROPERTIES TIMEOUT 900 FIXTURES_REQUIRED program_libraries
                       ENVIRONMENT ${short_runs_environment})
endforeach()
add_test(NAME generated_programs_spoilt
         COMMAND ${CVX_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/runGeneratedPrograms.py --tools ${program_tools}
                 --work ${CMAKE_CURRENT_BINARY_DIR}/generated-spoilt --seed 1 --count 60 --wrong)
set_tests_properties(generated_programs_spoilt PROPERTIES TIMEOUT 900)
