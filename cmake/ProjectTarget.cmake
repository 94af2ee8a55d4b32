# Settings for the project's own targets: strict warnings, and the sanitizers in the
# sanitized flavour. JUCE's library never gets these.

set(trumbel_sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if(TRUMBEL_TSAN)
    set(trumbel_sanitizer_flags -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(TRUMBEL_FUZZ)
    set(trumbel_sanitizer_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()

function(trumbel_project_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wnon-virtual-dtor -Werror)
    if(TRUMBEL_SANITIZE OR TRUMBEL_TSAN OR TRUMBEL_FUZZ)
        target_compile_options(${target} PRIVATE ${trumbel_sanitizer_flags})
        target_link_options(${target} PUBLIC ${trumbel_sanitizer_flags})
    endif()
endfunction()
