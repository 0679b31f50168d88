# velquin_library(NAME [PUBLIC deps...] [PRIVATE deps...]): one static library
# per folder, built from every .cpp/.h in that folder (not its subfolders, not
# main.cpp). New files need no CMake edit. PUBLIC deps are those the folder's
# headers expose to its users; PRIVATE ones only its sources use. Includes are
# written from the top of the tree ("platform/clock.h"), in this build and in
# the fuzz build, which makes some of these libraries too.
get_filename_component(VELQUIN_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

function(velquin_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
  list(FILTER _srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC "${VELQUIN_SOURCE_ROOT}")
  if(ARG_PUBLIC)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC})
  endif()
  if(ARG_PRIVATE)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE})
  endif()
endfunction()

# velquin_executable(NAME SOURCES... LIBS ...): a program with its product
# version compiled in as an ELF note.
function(velquin_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES}
                 "${PROJECT_SOURCE_DIR}/platform/version_note.S")
  set_source_files_properties("${PROJECT_SOURCE_DIR}/platform/version_note.S"
      PROPERTIES COMPILE_DEFINITIONS "VELQUIN_PRODUCT_VERSION=\"${VELQUIN_PRODUCT_VERSION}\"")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
