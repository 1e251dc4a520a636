# Deeply nested documents again on the stack a Windows main thread has: 1 MiB.
add_test(NAME service_deep_json_small_stack
  COMMAND sh -c "ulimit -s 1024 && exec \"$0\"" $<TARGET_FILE:service_deep_json>)
set_tests_properties(service_deep_json_small_stack PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
