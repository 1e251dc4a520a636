# kivctl is run as a program, as users run it.
target_compile_definitions(cli_kivctl PRIVATE KIVCTL_PATH="$<TARGET_FILE:kivctl>")
add_dependencies(cli_kivctl kivctl)
target_compile_definitions(cli_kivctl_service PRIVATE KIVCTL_PATH="$<TARGET_FILE:kivctl>")
add_dependencies(cli_kivctl_service kivctl)
