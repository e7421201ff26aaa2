# Per-target include trees. Headers are included by their path from the
# repository root ("world/voxelmap.h"), but a target sees only the headers of
# the libraries it links and its own: each target that has headers gets two
# trees of links under the build folder, mirroring the root, one with its
# public headers (handed on to everything that links it) and one with all of
# them (for its own sources).
#
# brickfray_headers(target [FOLDERS subfolders...] [PUBLIC headers...] [PRIVATE headers...])
#   Headers of the target's folder and of the subfolders named by FOLDERS
#   (named as "subfolder/header.h"). Without PUBLIC every header not named
#   PRIVATE is public.
function(brickfray_headers target)
  cmake_parse_arguments(H "" "" "FOLDERS;PUBLIC;PRIVATE" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT H_PUBLIC)
    set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(sub ${H_FOLDERS})
      list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
    endforeach()
    file(GLOB all RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${patterns})
    set(H_PUBLIC ${all})
    if(H_PRIVATE)
      list(REMOVE_ITEM H_PUBLIC ${H_PRIVATE})
    endif()
  endif()
  set(public ${CMAKE_BINARY_DIR}/include/${target}/public)
  set(own ${CMAKE_BINARY_DIR}/include/${target}/own)
  file(REMOVE_RECURSE ${public} ${own})
  file(MAKE_DIRECTORY ${public}/${folder} ${own}/${folder})
  foreach(sub ${H_FOLDERS})
    file(MAKE_DIRECTORY ${public}/${folder}/${sub} ${own}/${folder}/${sub})
  endforeach()
  foreach(header ${H_PUBLIC})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${public}/${folder}/${header} SYMBOLIC)
  endforeach()
  foreach(header ${H_PUBLIC} ${H_PRIVATE})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${own}/${folder}/${header} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${own})
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${public}> PRIVATE ${own})
  endif()
  set_property(TARGET ${target} PROPERTY BRICKFRAY_OWN_HEADERS ${own})
endfunction()

# Lets a test or benchmark of a library include the library's internal headers.
function(brickfray_internal_headers target library)
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},BRICKFRAY_OWN_HEADERS>)
endfunction()
