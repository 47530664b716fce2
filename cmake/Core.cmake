# The core: the program and the platform under it, as the desktop build and the
# web build both compile it. Included from either project's top CMakeLists.txt.
#
# The core compiles through a view of src/: real folders holding a link to each
# of the core's files and nothing of hosts/ or app/. The compiler looks for a
# quoted include first beside the file as it was named, so from the view
# "hosts/..." and "../hosts/..." both find nothing. Every program file is also
# compiled with the forced guard, platform/forbidden.h. Whoever links the core
# sees all of src/.

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH TIZZY_SOURCE_ROOT)
set(TIZZY_PROGRAM_FOLDERS state frame display keys effects)
set(TIZZY_CORE_VIEW ${CMAKE_BINARY_DIR}/core-include)
set(TIZZY_CORE_GUARD -include ${TIZZY_CORE_VIEW}/platform/forbidden.h)

# Links FILES into the view's FOLDER and sets OUT to their paths there.
# Compiling those paths, not the originals, is what shuts the hosts out.
function(tizzy_core_view out folder)
  file(MAKE_DIRECTORY ${TIZZY_CORE_VIEW}/${folder})
  set(viewed)
  foreach(file ${ARGN})
    get_filename_component(name ${file} NAME)
    set(link ${TIZZY_CORE_VIEW}/${folder}/${name})
    file(CREATE_LINK ${file} ${link} SYMBOLIC)
    list(APPEND viewed ${link})
  endforeach()
  set(${out} ${viewed} PARENT_SCOPE)
endfunction()

# Compiles TARGET as the core is compiled: its includes found in the view.
function(tizzy_core_includes target)
  target_include_directories(${target} PRIVATE ${TIZZY_CORE_VIEW})
endfunction()

# Marks viewed FILES as the program's, under the forced guard (in the
# calling folder's scope, as source properties are).
function(tizzy_program_files)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${TIZZY_CORE_GUARD}")
endfunction()

# Files taken out of a folder must not stay reachable: the view is made anew
# at each configure, and the globs configure again when a file comes or goes.
file(REMOVE_RECURSE ${TIZZY_CORE_VIEW})
set(tizzy_platform_sources)
set(tizzy_program_sources)
foreach(folder platform ${TIZZY_PROGRAM_FOLDERS})
  file(GLOB files CONFIGURE_DEPENDS ${TIZZY_SOURCE_ROOT}/src/${folder}/*.cpp
       ${TIZZY_SOURCE_ROOT}/src/${folder}/*.h)
  tizzy_core_view(viewed ${folder} ${files})
  list(FILTER viewed INCLUDE REGEX "\\.cpp$")
  if(folder STREQUAL "platform")
    list(APPEND tizzy_platform_sources ${viewed})
  else()
    list(APPEND tizzy_program_sources ${viewed})
  endif()
endforeach()

add_library(tizzy_core STATIC ${tizzy_platform_sources} ${tizzy_program_sources})
tizzy_core_includes(tizzy_core)
target_include_directories(tizzy_core INTERFACE ${TIZZY_SOURCE_ROOT}/src)
# The program reaches the PC only through the platform.
tizzy_program_files(${tizzy_program_sources})
