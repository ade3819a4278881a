# cvx_add_listed_subdirectories()
# Adds every direct subfolder of the current source folder that has a CMakeLists.txt, so that a
# new test or benchmark folder joins the build without editing its parent.
function(cvx_add_listed_subdirectories)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir IN LISTS children)
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
