# harvenlode_warnings(<target>): the warnings every target of the project's own code is built
# with; with HARVENLODE_WERROR (on in CI) a warning stops the build.
function(harvenlode_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wno-missing-field-initializers)
    if(HARVENLODE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# harvenlode_add_module(<name> [WIDGETS] SOURCES ... [LIBS ...])
# One static library per module; modules see each other through "src/" relative includes.
# A module lives in the folder src/<folder> it is declared from and may include only its own
# folder and the folders of the modules it links (directly or through them): an include upward
# stops the configure step. A module without WIDGETS may not link Qt Widgets, not even through
# another module.
function(harvenlode_add_module name)
    cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    harvenlode_warnings(${name})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})

    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    set(links ${ARG_LIBS})
    set(folders ${folder})
    foreach(lib IN LISTS ARG_LIBS)
        get_property(lib_links GLOBAL PROPERTY HARVENLODE_LINKS_${lib})
        get_property(lib_folders GLOBAL PROPERTY HARVENLODE_FOLDERS_${lib})
        list(APPEND links ${lib_links})
        list(APPEND folders ${lib_folders})
    endforeach()
    list(REMOVE_DUPLICATES links)
    list(REMOVE_DUPLICATES folders)
    set_property(GLOBAL PROPERTY HARVENLODE_LINKS_${name} ${links})
    set_property(GLOBAL PROPERTY HARVENLODE_FOLDERS_${name} ${folders})

    if(NOT ARG_WIDGETS AND "Qt6::Widgets" IN_LIST links)
        message(FATAL_ERROR "${name} is a widget-free module but links Qt Widgets (${links})")
    endif()
    harvenlode_check_includes(${name} "${folders}" ${ARG_SOURCES})
endfunction()

# Stops the configure step when a source of `name` includes a header of a module folder that
# `name` does not link.
function(harvenlode_check_includes name allowed)
    file(GLOB module_folders LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}/src
        ${PROJECT_SOURCE_DIR}/src/*)
    foreach(source IN LISTS ARGN)
        file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${source} includes REGEX "^#include \"[a-z0-9_]+/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^#include \"([a-z0-9_]+)/.*" "\\1" included ${line})
            if(included IN_LIST module_folders AND NOT included IN_LIST allowed)
                message(FATAL_ERROR "${name}: ${source} includes ${included}/, a module it does "
                    "not link (it links: ${allowed})")
            endif()
        endforeach()
    endforeach()
endfunction()

# harvenlode_add_test(<name> SOURCES ... [LIBS ...] [LABEL label])
# A GoogleTest executable run by ctest under the offscreen platform. Its DatabaseTest cases copy
# the installation that the fixture harvenlode_installation sets up once per run
# (tests/support/CMakeLists.txt).
function(harvenlode_add_test name)
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    harvenlode_warnings(${name})
    target_link_libraries(${name} PRIVATE harvenlode_testsupport ${ARG_LIBS})
    if(NOT ARG_LABEL)
        set(ARG_LABEL unit)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        LABELS ${ARG_LABEL}
        TIMEOUT ${HARVENLODE_TEST_TIMEOUT}
        FIXTURES_REQUIRED harvenlode_installation
        ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;HARVENLODE_TEST_INSTALLATION=${HARVENLODE_TEST_INSTALLATION}")
endfunction()
