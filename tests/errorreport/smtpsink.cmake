# The local SMTP server of the mail tests needs a Python that has aiosmtpd (Debian's
# python3-aiosmtpd installs it for the system's Python, which may not be the first on PATH).
if(NOT HARVENLODE_TEST_PYTHON)
    foreach(candidate /usr/bin/python3 python3)
        find_program(_kit_python NAMES ${candidate} NO_CACHE)
        if(_kit_python)
            execute_process(COMMAND ${_kit_python} -c "import aiosmtpd"
                RESULT_VARIABLE _kit_python_missing OUTPUT_QUIET ERROR_QUIET)
            if(_kit_python_missing EQUAL 0)
                set(HARVENLODE_TEST_PYTHON ${_kit_python} CACHE FILEPATH "Python with aiosmtpd for the mail tests")
                break()
            endif()
        endif()
        unset(_kit_python)
    endforeach()
endif()
if(NOT HARVENLODE_TEST_PYTHON)
    message(FATAL_ERROR "The mail tests need python3 with aiosmtpd (Debian: python3-aiosmtpd)")
endif()

set(HARVENLODE_SMTP_SINK_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/smtpsink.cpp ${CMAKE_CURRENT_LIST_DIR}/smtpsink.h)

function(harvenlode_use_smtp_sink target)
    target_compile_definitions(${target} PRIVATE
        HARVENLODE_TEST_PYTHON="${HARVENLODE_TEST_PYTHON}"
        HARVENLODE_ERRORREPORT_TEST_DIR="${PROJECT_SOURCE_DIR}/tests/errorreport")
endfunction()
