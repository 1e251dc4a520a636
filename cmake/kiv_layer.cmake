# kiv_layer(NAME [OBJECT] FOLDERS folder... [LAYERS lower_layer...] [LIBRARIES library...] [EXCLUDE file...])
#
# One static library of the folders src/<folder>/. Its sources include each other as "folder/name.h" through
# an include root of its own in the build tree, which holds a forwarding header for each header of its
# folders and nothing else: src/ itself is never on an include path, so a header of a layer this one does
# not link (directly or through its LAYERS) cannot be found, and a wrong include fails to build. Forwarders
# rather than links, so that the same works on Windows. OBJECT makes an object library, for sources that
# no one calls and the linker must keep anyway.
function(kiv_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OBJECT" "" "FOLDERS;LAYERS;LIBRARIES;EXCLUDE")
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  set(sources)
  set(forwarders)
  foreach(folder IN LISTS arg_FOLDERS)
    file(GLOB folder_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp
         ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
    list(APPEND sources ${folder_sources})
    list(FILTER folder_sources INCLUDE REGEX "\\.h$")
    foreach(header IN LISTS folder_sources)
      get_filename_component(header_name ${header} NAME)
      set(forwarder ${root}/${folder}/${header_name})
      # Written only when the text changes, so a configure rebuilds nothing.
      file(CONFIGURE OUTPUT ${forwarder} CONTENT "#include \"${header}\"\n")
      list(APPEND forwarders ${forwarder})
    endforeach()
  endforeach()
  # A header that moved away must not stay reachable through its old forwarder.
  file(GLOB_RECURSE stale ${root}/*.h)
  if(forwarders)
    list(REMOVE_ITEM stale ${forwarders})
  endif()
  if(stale)
    file(REMOVE ${stale})
  endif()

  foreach(excluded IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/src/${excluded})
  endforeach()
  # Platform halves: foo_windows.cpp on Windows, foo_posix.cpp elsewhere.
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_windows\\.cpp$")
  endif()

  if(arg_OBJECT)
    add_library(${name} OBJECT ${sources})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${arg_LAYERS} ${arg_LIBRARIES})
endfunction()
