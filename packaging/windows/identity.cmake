# The programs' Windows identity: icon, version resource from the project version, and for kiv the
# application manifest (elevation, DPI awareness, UTF-8 code page, supported Windows versions).
enable_language(RC)

foreach(program kiv kivctl)
  set(resource_file ${CMAKE_CURRENT_LIST_DIR}/${program}.rc)
  target_sources(${program} PRIVATE ${resource_file})
  set_source_files_properties(${resource_file} PROPERTIES
    INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR}
    COMPILE_DEFINITIONS "KIV_VERSION_MAJOR=${PROJECT_VERSION_MAJOR};KIV_VERSION_MINOR=${PROJECT_VERSION_MINOR};KIV_VERSION_PATCH=${PROJECT_VERSION_PATCH};KIV_VERSION_TEXT=\"${PROJECT_VERSION}\""
    OBJECT_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/kiv.ico;${CMAKE_CURRENT_LIST_DIR}/kiv.manifest;${CMAKE_CURRENT_LIST_DIR}/version_info.rc")
endforeach()

if(MSVC)
  # kiv.rc embeds the manifest; one from the linker would collide with it.
  target_link_options(kiv PRIVATE /MANIFEST:NO)
endif()
