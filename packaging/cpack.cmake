# Packages: an NSIS installer on Windows (packaging/windows/NSIS.template.in), a .deb elsewhere. The NSIS
# settings are made on every platform so that Linux CI can compile the installer script too.
set(CPACK_PACKAGE_NAME "Kiv")
set(CPACK_PACKAGE_VENDOR "Kiv")
set(CPACK_PACKAGE_CONTACT "Kiv <support@kiv.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VPN-клиент Kiv")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Kiv")
set(CPACK_PACKAGE_FILE_NAME "Kiv-${PROJECT_VERSION}-setup")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR NSIS)
else()
  set(CPACK_GENERATOR DEB)
endif()

list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/windows)
set(CPACK_NSIS_MUI_ICON ${CMAKE_CURRENT_LIST_DIR}/windows/kiv.ico)

set(CPACK_DEBIAN_PACKAGE_NAME kiv)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# QML modules and image format plugins (SVG for the icons) are loaded at run time, out of sight of the
# library scan.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6svg6, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-qtquick-shapes")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")

include(CPack)
