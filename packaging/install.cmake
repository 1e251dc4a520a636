# What `cmake --install` lays out and the packages carry. On Windows everything sits in one folder:
# the engine must lie beside kiv.exe, and Qt's runtime beside the programs.
include(GNUInstallDirs)
if(WIN32)
  set(KIV_INSTALL_BINDIR .)
else()
  set(KIV_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS kiv kivctl RUNTIME DESTINATION ${KIV_INSTALL_BINDIR})

if(WIN32)
  # The engine is not built here and never downloaded by the build: it comes from a folder of the
  # builder's choosing.
  set(KIV_ENGINE_DIR "" CACHE PATH "Folder holding sing-box.exe and wintun.dll, installed beside kiv.exe")
  set(KIV_ENGINE_FILES sing-box.exe wintun.dll)
  if(KIV_ENGINE_DIR)
    foreach(engine_file IN LISTS KIV_ENGINE_FILES)
      if(NOT EXISTS "${KIV_ENGINE_DIR}/${engine_file}")
        message(FATAL_ERROR "KIV_ENGINE_DIR (${KIV_ENGINE_DIR}) has no ${engine_file}")
      endif()
    endforeach()
    list(TRANSFORM KIV_ENGINE_FILES PREPEND "${KIV_ENGINE_DIR}/")
    install(FILES ${KIV_ENGINE_FILES} DESTINATION ${KIV_INSTALL_BINDIR})
  else()
    message(WARNING "KIV_ENGINE_DIR is not set: the installed tree and the installer lack sing-box.exe "
                    "and wintun.dll, and the client cannot connect from there.")
  endif()
  # The compiler's runtime libraries travel with the programs.
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${KIV_INSTALL_BINDIR})
  include(InstallRequiredSystemLibraries)
  include(${CMAKE_CURRENT_LIST_DIR}/windows/deploy_qt.cmake)
else()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/linux/kiv.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/kiv.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
