# libcurl and libxlsxwriter are opened by the program when a mail or an export first needs them, so neither
# the linker nor the package's shlibdeps sees them. For each, find the shared object it is opened as: the
# major version the program asks for, and (where dpkg keeps the files) the package that ships it.
function(veresiye_runtime_library prefix library_file)
    get_filename_component(real "${library_file}" REALPATH)
    get_filename_component(name "${real}" NAME)
    if(NOT name MATCHES "\\.so\\.([0-9]+)")
        set(${prefix}_SOVERSION "" PARENT_SCOPE)
        set(${prefix}_PACKAGE "" PARENT_SCOPE)
        return()
    endif()
    set(${prefix}_SOVERSION "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(package "")
    find_program(DPKG_QUERY_PROGRAM dpkg-query)
    if(DPKG_QUERY_PROGRAM)
        execute_process(COMMAND ${DPKG_QUERY_PROGRAM} -S "${real}" OUTPUT_VARIABLE owner RESULT_VARIABLE status
                        ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(status EQUAL 0)
            string(REGEX REPLACE ":.*" "" package "${owner}")
        endif()
    endif()
    set(${prefix}_PACKAGE "${package}" PARENT_SCOPE)
endfunction()

if(WIN32)
    # DLL names carry no version.
    set(VERESIYE_CURL_SOVERSION 0)
    set(VERESIYE_XLSXWRITER_SOVERSION 0)
else()
    veresiye_runtime_library(VERESIYE_CURL "${CURL_LIBRARIES}")
    list(GET XLSXWRITER_LINK_LIBRARIES 0 xlsxwriter_file)
    veresiye_runtime_library(VERESIYE_XLSXWRITER "${xlsxwriter_file}")
    if(NOT VERESIYE_CURL_SOVERSION OR NOT VERESIYE_XLSXWRITER_SOVERSION)
        message(FATAL_ERROR "Cannot tell the shared-object versions of libcurl (${CURL_LIBRARIES}) "
                            "and libxlsxwriter (${xlsxwriter_file})")
    endif()
endif()
