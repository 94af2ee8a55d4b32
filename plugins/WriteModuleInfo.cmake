# Writes what the VST3 description helper prints into moduleinfo.json; fails the build
# when the helper fails.
execute_process(COMMAND "${describer}" OUTPUT_FILE "${output}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE "${output}")
    message(FATAL_ERROR "The VST3 description helper failed: ${result}")
endif()
