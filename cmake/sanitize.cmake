# AddressSanitizer and UndefinedBehaviorSanitizer over every target. Any finding ends the program (no
# recovery), so a test that triggers one fails; scripts/test runs the tests this way in build-sanitize/.
if(NOT VERESIYE_SANITIZE)
    return()
endif()
if(MSVC)
    message(FATAL_ERROR "VERESIYE_SANITIZE needs GCC or Clang")
endif()
set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${sanitize_flags})
add_link_options(${sanitize_flags})
