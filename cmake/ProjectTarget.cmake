# Settings for the project's own targets: strict warnings, and the sanitizers in the
# sanitized flavours. JUCE's library never gets these.

# One sanitizer per build: AddressSanitizer and ThreadSanitizer cannot share a process,
# and the fuzzing flavour brings its own AddressSanitizer with libFuzzer.
if(TRUMBEL_SANITIZE AND TRUMBEL_TSAN)
    message(FATAL_ERROR "TRUMBEL_SANITIZE and TRUMBEL_TSAN exclude each other; use the asan or the tsan preset.")
endif()
if(TRUMBEL_FUZZ AND (TRUMBEL_SANITIZE OR TRUMBEL_TSAN))
    message(FATAL_ERROR "TRUMBEL_FUZZ builds with AddressSanitizer and UndefinedBehaviorSanitizer of its own; turn TRUMBEL_SANITIZE and TRUMBEL_TSAN off.")
endif()
if(TRUMBEL_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TRUMBEL_FUZZ needs clang for libFuzzer; use the fuzz preset.")
endif()

set(trumbel_sanitizer_flags)
if(TRUMBEL_SANITIZE)
    set(trumbel_sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(TRUMBEL_TSAN)
    set(trumbel_sanitizer_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(TRUMBEL_FUZZ)
    set(trumbel_sanitizer_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()

function(trumbel_project_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wnon-virtual-dtor -Werror)
    if(trumbel_sanitizer_flags)
        target_compile_options(${target} PRIVATE ${trumbel_sanitizer_flags})
        target_link_options(${target} PUBLIC ${trumbel_sanitizer_flags})
    endif()
endfunction()
