# Precompiled standard headers. Most units spend more time parsing the standard library (and, in
# tests, GoogleTest) than compiling their own code, so every C++ target of a tree reuses one of two
# precompiled headers: the standard headers for libraries, tools and benchmarks, the same plus
# GoogleTest for test programs. Targets that share definitions and options share one.
#
# A unit that must not see these headers first (one that defines a macro before its includes, or
# that g++ warns about wrongly once they come first) sets the source property
# SKIP_PRECOMPILE_HEADERS. Targets built with other code-generation flags (sanitizers) keep parsing
# the headers themselves, since the compiler would refuse a precompiled header made without them.
#
# ccache caches both the precompiled header and the units that use it only with the sloppiness
# below and -fpch-preprocess; both are set here so that a fresh clone gets them.
#
# Off by default until every unit of both trees has been compiled with it once: a unit can fail
# under -Werror with the standard headers ahead of its own (see SKIP_PRECOMPILE_HEADERS above).
# Turn it on with -DCVX_PRECOMPILE_HEADERS=ON.

option(CVX_PRECOMPILE_HEADERS "Precompile the standard and GoogleTest headers (g++ only)" OFF)

set(cvx_standard_precompiled_headers
    <algorithm> <array> <cstddef> <cstdint> <cstdio> <cstring> <functional> <map> <memory>
    <optional> <span> <string> <string_view> <unordered_map> <unordered_set> <utility> <vector>)
# Only C++ units get them: a target may also hold C sources.
list(TRANSFORM cvx_standard_precompiled_headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
list(TRANSFORM cvx_standard_precompiled_headers APPEND ">")
set(cvx_gtest_precompiled_headers ${cvx_standard_precompiled_headers} "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h>>")

function(cvx_precompiled_headers_enabled out)
  if(CVX_PRECOMPILE_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# Called before the targets are made: the ccache settings precompiled headers need.
function(cvx_prepare_precompiled_headers)
  cvx_precompiled_headers_enabled(enabled)
  if(NOT enabled)
    return()
  endif()
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
                                    ${CMAKE_CXX_COMPILER_LAUNCHER} PARENT_SCOPE)
  endif()
endfunction()

function(cvx_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    cvx_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether a property of the target (a list: options, libraries) matches the pattern.
function(cvx_target_property_matches target property pattern out)
  get_target_property(value ${target} ${property})
  if(value MATCHES "${pattern}")
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

function(cvx_uses_other_code_generation target out)
  cvx_target_property_matches(${target} COMPILE_OPTIONS "-fsanitize" matches)
  set(${out} ${matches} PARENT_SCOPE)
endfunction()

function(cvx_links_gtest target out)
  cvx_target_property_matches(${target} LINK_LIBRARIES "GTest::" matches)
  set(${out} ${matches} PARENT_SCOPE)
endfunction()

# The settings a precompiled header must share with the units that use it: g++ refuses one made
# with other definitions, other code-generation options or another position independence.
function(cvx_precompiled_header_signature target out)
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
  cvx_links_gtest(${target} tests)
  set(${out} "tests=${tests};pic=${pic};definitions=${definitions};options=${options}" PARENT_SCOPE)
endfunction()

function(cvx_cxx_source_count target out)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
  list(LENGTH sources count)
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# Adds <carrier>, an object library of one empty unit that builds the precompiled header for the
# targets whose signature is that of <model>.
function(cvx_add_precompiled_header_carrier carrier model)
  set(empty ${CMAKE_BINARY_DIR}/cvxPrecompiledHeaderCarrier.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// Carries a precompiled header that other targets reuse.\n")
  endif()
  add_library(${carrier} OBJECT ${empty})
  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS POSITION_INDEPENDENT_CODE)
    get_target_property(value ${model} ${property})
    if(value)
      set_property(TARGET ${carrier} PROPERTY ${property} "${value}")
    endif()
  endforeach()
  cvx_links_gtest(${model} tests)
  if(tests)
    target_link_libraries(${carrier} PRIVATE GTest::gtest)
    target_precompile_headers(${carrier} PRIVATE ${cvx_gtest_precompiled_headers})
  else()
    target_precompile_headers(${carrier} PRIVATE ${cvx_standard_precompiled_headers})
  endif()
endfunction()

# Called once every target exists. Targets that share a signature share one precompiled header,
# built by a carrier target of their group. A group of fewer than
# cvx_precompiled_header_min_units units gets none, since building the header would cost more
# than it saves.
set(cvx_precompiled_header_min_units 4)
function(cvx_apply_precompiled_headers)
  cvx_precompiled_headers_enabled(enabled)
  if(NOT enabled)
    return()
  endif()
  cvx_collect_targets(${CMAKE_SOURCE_DIR}/src targets)
  cvx_collect_targets(${CMAKE_SOURCE_DIR}/tests test_targets)
  cvx_collect_targets(${CMAKE_SOURCE_DIR}/bench bench_targets)
  set(signatures "")
  foreach(target IN LISTS targets test_targets bench_targets)
    get_target_property(type ${target} TYPE)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    cvx_uses_other_code_generation(${target} other)
    cvx_cxx_source_count(${target} units)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" OR own OR other OR units EQUAL 0)
      continue()
    endif()
    cvx_precompiled_header_signature(${target} signature)
    string(REPLACE ";" "," signature "${signature}")
    list(FIND signatures "${signature}" group)
    if(group EQUAL -1)
      list(LENGTH signatures group)
      list(APPEND signatures "${signature}")
      set(group_${group}_units 0)
    endif()
    list(APPEND group_${group}_targets ${target})
    math(EXPR group_${group}_units "${group_${group}_units} + ${units}")
  endforeach()
  list(LENGTH signatures count)
  if(count EQUAL 0)
    return()
  endif()
  math(EXPR last "${count} - 1")
  foreach(group RANGE 0 ${last})
    if(group_${group}_units LESS cvx_precompiled_header_min_units)
      continue()
    endif()
    # Named after the signature, so that the header's path (and the cache's entries of the units
    # that include it) stays the same when targets are added.
    list(GET signatures ${group} signature)
    string(MD5 digest "${signature}")
    string(SUBSTRING ${digest} 0 10 digest)
    list(GET group_${group}_targets 0 model)
    cvx_add_precompiled_header_carrier(cvx_precompiled_headers_${digest} ${model})
    foreach(target IN LISTS group_${group}_targets)
      target_precompile_headers(${target} REUSE_FROM cvx_precompiled_headers_${digest})
    endforeach()
  endforeach()
endfunction()
