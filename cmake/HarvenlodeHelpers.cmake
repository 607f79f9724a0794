# harvenlode_add_module(<name> SOURCES ... [LIBS ...])
# One static library per module; modules see each other through "src/" relative includes.
function(harvenlode_add_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# harvenlode_add_test(<name> SOURCES ... [LIBS ...] [LABEL label])
# A GoogleTest executable run by ctest under the offscreen platform.
function(harvenlode_add_test name)
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
    target_link_libraries(${name} PRIVATE harvenlode_testsupport ${ARG_LIBS})
    if(NOT ARG_LABEL)
        set(ARG_LABEL unit)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        LABELS ${ARG_LABEL}
        TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
