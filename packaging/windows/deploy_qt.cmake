# Qt's runtime (libraries, plugins, the QML modules the screens import) copied beside kiv.exe at install
# time, so the installed tree runs where Qt is not installed. windeployqt reads the imports from qml/;
# once the screens are a QML module, qt_generate_deploy_qml_app_script can take this file's place.
set(KIV_WINDEPLOYQT "$<TARGET_FILE_DIR:Qt6::qmake>/windeployqt.exe")
install(CODE "
  execute_process(
    COMMAND \"${KIV_WINDEPLOYQT}\" --qmldir \"${CMAKE_SOURCE_DIR}/qml\" --dir \"\${CMAKE_INSTALL_PREFIX}\"
            --no-translations --no-compiler-runtime --no-system-d3d-compiler --no-opengl-sw
            \"\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:kiv>\"
    COMMAND_ERROR_IS_FATAL ANY)
")
