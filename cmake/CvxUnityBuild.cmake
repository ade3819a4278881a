# Unity build of a large library: its units are compiled in batches, each batch one unit that
# includes a dozen sources, so that the standard headers, the trees' headers and their template
# instantiations are compiled once per batch instead of once per source.
#
# Sources are batched with others of their target, from any of its folders, that have the same
# file-level using-directives and the same compile options: a directive must not reach a source
# written without it (the syntax tree and the semantic tree have names in common). Batching across
# folders matters: most folders hold only a few sources of their kind, and a batch of one or two
# sources costs nearly as much as a full one, since the headers dominate.
#
# A source that defines a file-level name (a function, type, variable, type alias, namespace alias
# or macro at the start of a line that is not a member) that an earlier source of its batch also
# defines is kept apart from it: in one batch the second definition would clash with the first
# or, as an overload, could silently take calls meant for its own. An alias, a using-declaration
# or a macro counts as a definition of its name unless an earlier source declared the same name
# for the same thing. The names that a header of the source's own folder defines (one included
# with quotes, and the headers it includes so) count as declared by every source that includes
# it: two sources that include one header share a batch, but not with a source that defines one
# of its names for itself.
#
# A source that clashes with the open batch of its kind goes to the open batch of a second lane of
# batches of that kind (a third, and so on, as needed), whose sources it does not clash with. Only
# the open batch counts: the names of a full batch are another unit's.
#
# A source that defines a macro before its first include is compiled on its own; others opt out
# with the source property SKIP_UNITY_BUILD_INCLUSION.

# Sources per batch: larger batches cost less processor time, smaller ones build in parallel.
set(cvx_unity_batch_size 12)

# The names that <source> defines at the start of a line and that are not members of a class
# (<out>), and the names it may declare again as they stand, as "name=what it stands for"
# (<out_declarations>): type and namespace aliases, using-declarations and macros.
function(cvx_file_level_names source out out_declarations)
  file(STRINGS ${source} lines REGEX "^[A-Za-z_#]")
  set(names "")
  set(declarations "")
  foreach(line IN LISTS lines)
    # file(STRINGS) cut the lines below at their semicolons.
    if(line MATCHES "^#define +([A-Za-z_][A-Za-z0-9_]*)(.*)$")
      list(APPEND declarations "${CMAKE_MATCH_1}=#${CMAKE_MATCH_2}")
      continue()
    elseif(line MATCHES "^(using|namespace) +([A-Za-z_][A-Za-z0-9_]*) *= *(.*)$")
      list(APPEND declarations "${CMAKE_MATCH_2}=${CMAKE_MATCH_1} ${CMAKE_MATCH_3}")
      continue()
    elseif(line MATCHES "^using +(typename +)?(([A-Za-z_:][A-Za-z0-9_:]*::)?([A-Za-z_][A-Za-z0-9_]*)) *$")
      list(APPEND declarations "${CMAKE_MATCH_4}=${CMAKE_MATCH_2}")
      continue()
    endif()
    if(line MATCHES "^template *<[^>]*> *([A-Za-z_].*)$")
      set(line "${CMAKE_MATCH_1}")
    endif()
    # Attributes before a declaration, as in __attribute__((noinline)) void f() or [[nodiscard]].
    while(line MATCHES "^(__attribute__ *\\(\\([^()]*(\\([^()]*\\))?[^()]*\\)\\)|\\[\\[[^]]*\\]\\]) *(.*)$")
      set(line "${CMAKE_MATCH_3}")
    endwhile()
    if(line MATCHES "^(return|else|case|using|namespace|typedef|template|public|private|protected|if|for|while|switch|do|extern|#)[^A-Za-z0-9_]")
      continue()
    endif()
    if(line MATCHES "^(struct|class|enum|enum class|union) +([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names ${CMAKE_MATCH_2})
    elseif(line MATCHES "^[A-Za-z_][A-Za-z0-9_:<>, *&]*[ *&]([A-Za-z_][A-Za-z0-9_]*) *([(={[])")
      # A function, or a variable with its initializer (operators are told apart by their types).
      if(NOT CMAKE_MATCH_1 STREQUAL "operator")
        list(APPEND names ${CMAKE_MATCH_1})
      endif()
      # Further variables of the same declaration, as in constexpr int a = 1, b = 2 (a comma and a
      # name before an = elsewhere in an initializer only keeps a source apart needlessly).
      if(CMAKE_MATCH_2 MATCHES "[={]")
        string(REGEX MATCHALL ", *[A-Za-z_][A-Za-z0-9_]* *[={]" more "${line}")
        foreach(declarator IN LISTS more)
          string(REGEX REPLACE "^, *([A-Za-z_][A-Za-z0-9_]*).*$" "\\1" declarator "${declarator}")
          list(APPEND names ${declarator})
        endforeach()
      endif()
    elseif(line MATCHES "^[A-Za-z_][A-Za-z0-9_:<>, *&]*[ *&]([A-Za-z_][A-Za-z0-9_]*)$")
      # A variable without one (file(STRINGS) cut the line at its semicolon).
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(REMOVE_DUPLICATES declarations)
  set(${out} ${names} PARENT_SCOPE)
  set(${out_declarations} ${declarations} PARENT_SCOPE)
endfunction()

# The declarations ("name=what it stands for") that the headers of <folder> included with quotes
# by <file> make, and the headers they include so, each header read once per configure run.
function(cvx_own_header_declarations file folder out)
  file(STRINGS ${file} includes REGEX "^#include \"[^\"]+\"")
  set(declarations "")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*$" "\\1" header "${include}")
    set(header ${folder}/${header})
    if(NOT EXISTS ${header} OR IS_DIRECTORY ${header})
      continue()
    endif()
    cmake_path(NORMAL_PATH header)
    string(MD5 key "${header}")
    get_property(known GLOBAL PROPERTY cvx_header_${key} SET)
    if(NOT known)
      # Marked first, so that headers that include each other end the walk.
      set_property(GLOBAL PROPERTY cvx_header_${key} "")
      cvx_file_level_names(${header} names own)
      list(TRANSFORM names APPEND "=header ${header}")
      cmake_path(GET header PARENT_PATH header_folder)
      cvx_own_header_declarations(${header} ${header_folder} nested)
      set_property(GLOBAL PROPERTY cvx_header_${key} ${names} ${own} ${nested})
    endif()
    get_property(found GLOBAL PROPERTY cvx_header_${key})
    list(APPEND declarations ${found})
  endforeach()
  list(REMOVE_DUPLICATES declarations)
  set(${out} ${declarations} PARENT_SCOPE)
endfunction()

# Compiles the C++ sources of <target> in batches as described above.
function(cvx_unity_build target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(base ${target} SOURCE_DIR)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(SORT sources)
  set(kinds "")
  set(option_sets "")
  set(units "")
  foreach(source IN LISTS sources)
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${base} OUTPUT_VARIABLE path)
    # A source that defines a macro before its first include needs it ahead of every header.
    file(STRINGS ${path} directives REGEX "^#(include|define) ")
    if(directives MATCHES "^#define ")
      continue()
    endif()
    # The kind of the source: its using-directives and its compile options (numbered in the order
    # the target's sources first use them).
    set(kind "batch")
    file(STRINGS ${path} usings REGEX "^using namespace [A-Za-z_:]+;")
    if(usings)
      list(SORT usings)
      string(MAKE_C_IDENTIFIER "${usings}" usings)
      string(REPLACE "using_namespace_" "" usings "${usings}")
      string(APPEND kind "_${usings}")
    endif()
    get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    if(options)
      string(MD5 option_set "${options}")
      list(FIND option_sets ${option_set} option_index)
      if(option_index EQUAL -1)
        list(LENGTH option_sets option_index)
        list(APPEND option_sets ${option_set})
      endif()
      string(APPEND kind "_o${option_index}")
    endif()
    if(NOT kind IN_LIST kinds)
      list(APPEND kinds ${kind})
      set(${kind}_lanes 0)
    endif()
    cvx_file_level_names(${path} names declarations)
    cmake_path(GET path PARENT_PATH source_folder)
    cvx_own_header_declarations(${path} ${source_folder} header_declarations)
    # A name its own header declares is the header's, defined here.
    set(header_names ${header_declarations})
    list(TRANSFORM header_names REPLACE "=.*" "")
    if(NOT "${header_names}" STREQUAL "")
      list(REMOVE_ITEM names ${header_names})
    endif()
    list(APPEND declarations ${header_declarations})
    set(declared_names ${declarations})
    list(TRANSFORM declared_names REPLACE "=.*" "")
    # The first lane of batches of the kind whose open batch holds no source that any of its names
    # clash with (a name may come again in later batches of a lane, which are other units); a new
    # lane when every lane has a clash. The first lane's batches keep the kind's name. The lists
    # are compared in one command each (a search per name made the scan quadratic in the names of
    # a batch, which the GUI library's headers make large).
    set(lane 0)
    while(lane LESS ${kind}_lanes)
      set(group ${kind})
      if(lane GREATER 0)
        string(APPEND group "_l${lane}")
      endif()
      # A clash: a name the source defines, or one it declares other than as the batch declares
      # it, that the open batch defines or declares.
      set(different_declarations ${declarations})
      if(NOT "${${group}_declarations}" STREQUAL "")
        list(REMOVE_ITEM different_declarations ${${group}_declarations})
      endif()
      list(TRANSFORM different_declarations REPLACE "=.*" "")
      set(clashing ${names} ${different_declarations})
      list(LENGTH clashing count)
      if(NOT "${${group}_names}" STREQUAL "")
        list(REMOVE_ITEM clashing ${${group}_names})
      endif()
      list(LENGTH clashing unclashed)
      if(unclashed EQUAL count)
        break()
      endif()
      math(EXPR lane "${lane} + 1")
    endwhile()
    set(group ${kind})
    if(lane GREATER 0)
      string(APPEND group "_l${lane}")
    endif()
    if(lane EQUAL ${kind}_lanes)
      math(EXPR ${kind}_lanes "${lane} + 1")
      set(${group}_names "")
      set(${group}_declarations "")
      set(${group}_count 0)
    endif()
    list(APPEND ${group}_names ${names} ${declared_names})
    list(APPEND ${group}_declarations ${declarations})
    math(EXPR batch "${${group}_count} / ${cvx_unity_batch_size}")
    math(EXPR ${group}_count "${${group}_count} + 1")
    math(EXPR filled "${${group}_count} % ${cvx_unity_batch_size}")
    if(filled EQUAL 0)
      # The batch is full: the lane's next source opens a new one, which holds no names yet.
      set(${group}_names "")
      set(${group}_declarations "")
    endif()
    set(unit "${group}_${batch}")
    if(NOT unit IN_LIST units)
      list(APPEND units ${unit})
      set(${unit}_sources "")
    endif()
    list(APPEND ${unit}_sources ${path})
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
  # Each batch is a unit of our own that includes its sources by paths relative to itself, so that
  # the unit reads the same in every checkout and build folder and the compiler cache finds it
  # again (the generator's own batch units name their sources by absolute paths). A unit is
  # rewritten only when its text changes.
  set(unit_folder ${CMAKE_CURRENT_BINARY_DIR}/batches/${target})
  foreach(unit IN LISTS units)
    set(text "/* Sources of ${target} compiled as one unit (cmake/CvxUnityBuild.cmake). */\n")
    foreach(path IN LISTS ${unit}_sources)
      file(RELATIVE_PATH relative ${unit_folder} ${path})
      string(APPEND text "#include \"${relative}\"\n")
    endforeach()
    file(CONFIGURE OUTPUT ${unit_folder}/${unit}.cpp CONTENT "${text}" @ONLY)
    target_sources(${target} PRIVATE ${unit_folder}/${unit}.cpp)
    # A batch is compiled with the options of its sources (all of one kind, so all alike).
    list(GET ${unit}_sources 0 first)
    get_source_file_property(options ${first} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    if(options)
      set_source_files_properties(${unit_folder}/${unit}.cpp TARGET_DIRECTORY ${target}
                                  PROPERTIES COMPILE_OPTIONS "${options}")
    endif()
  endforeach()
endfunction()
