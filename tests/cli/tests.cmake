# kivctl is run as a program, as users run it.
target_compile_definitions(cli_kivctl PRIVATE KIVCTL_PATH="$<TARGET_FILE:kivctl>")
add_dependencies(cli_kivctl kivctl)
target_compile_definitions(cli_kivctl_service PRIVATE KIVCTL_PATH="$<TARGET_FILE:kivctl>")
add_dependencies(cli_kivctl_service kivctl)

# kivctl up runs the stand-in engine on the fixed ports.
if(TARGET cli_kivctl_up)
  target_compile_definitions(cli_kivctl_up PRIVATE KIVCTL_PATH="$<TARGET_FILE:kivctl>")
  add_dependencies(cli_kivctl_up kivctl standin_engine standin_tool)
  set_tests_properties(cli_kivctl_up PROPERTIES RESOURCE_LOCK engine_ports)
endif()
