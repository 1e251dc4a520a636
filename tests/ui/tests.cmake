# With a keyring daemon installed, the credential store test also runs against a real Secret Service (the
# plain run skips where no credential store answers).
find_program(KIV_DBUS_RUN_SESSION dbus-run-session)
find_program(KIV_GNOME_KEYRING gnome-keyring-daemon)
if(KIV_DBUS_RUN_SESSION AND KIV_GNOME_KEYRING)
  add_test(NAME ui_keychain_secret_service
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/support/with_secret_service.sh
            $<TARGET_FILE:ui_keychain_secret_store>)
  set_tests_properties(ui_keychain_secret_service PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endif()

# The tests on the controller's real parts run the stand-in engine and tools and bind the engine's fixed
# ports. They build only where the stand-ins do.
foreach(road_test ui_home_road ui_home_hanging_tools ui_home_silent_service ui_home_log
    ui_home_diagnostics)
  if(TARGET ${road_test})
    add_dependencies(${road_test} standin_engine standin_tool)
    set_tests_properties(${road_test} PROPERTIES RESOURCE_LOCK engine_ports)
  endif()
endforeach()

# The demo's test runs the test service program over the demo's script.
if(TARGET ui_demo_run)
  add_dependencies(ui_demo_run test_service)
endif()
