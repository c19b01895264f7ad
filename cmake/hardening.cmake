# The hardening a Debian program gets, for every optimised build (not Debug): stack protector, fortified
# libc calls, full RELRO, position-independent executables, and format strings that cannot come from data.
# tests/install_package.sh checks the installed binary for them.
if(MSVC)
    return()
endif()

include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(FATAL_ERROR "The linker cannot make position-independent executables: ${pie_output}")
endif()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(optimised $<NOT:$<CONFIG:Debug>>)
add_compile_options(-Wformat -Werror=format-security $<${optimised}:-fstack-protector-strong>)
# _FORTIFY_SOURCE needs optimisation, and AddressSanitizer checks those calls itself.
if(NOT VERESIYE_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    add_compile_options($<${optimised}:-U_FORTIFY_SOURCE> $<${optimised}:-D_FORTIFY_SOURCE=2>)
endif()
add_link_options($<${optimised}:LINKER:-z,relro,-z,now>)
