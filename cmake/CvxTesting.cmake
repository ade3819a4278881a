# cvx_add_gtest(<name> SOURCES <files...> [LIBS <targets...>])
# Builds one GoogleTest program and registers it with ctest. In the i386 tree ctest runs it
# through CMAKE_CROSSCOMPILING_EMULATOR. In both trees its sources are compiled in batches
# (cmake/CvxUnityBuild), so that GoogleTest and the headers under test are parsed once per batch,
# not once per source.
function(cvx_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(CVX_UNITY_BUILD)
    cvx_unity_build(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
