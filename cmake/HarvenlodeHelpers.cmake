# harvenlode_warnings(<target>): the warnings every target of the project's own code is built
# with; with HARVENLODE_WERROR (on in CI) a warning stops the build.
function(harvenlode_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wsuggest-override
        -Wno-missing-field-initializers)
    if(HARVENLODE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# harvenlode_add_module(<name> [WIDGETS] SOURCES ... [LIBS ...])
# One static library per module; modules see each other through "src/" relative includes.
# A module lives in the folder src/<folder> it is declared from and may include only its own
# folder and the folders of the modules it links (directly or through them): an include upward
# stops the configure step. A module without WIDGETS may not link Qt Widgets, not even through
# another module. A module links only modules declared before it (harvenlode_check_link_order).
function(harvenlode_add_module name)
    cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    set_property(GLOBAL APPEND PROPERTY HARVENLODE_MODULE_TARGETS ${name})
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

# harvenlode_check_link_order(): stops the configure step when a module links itself or a module
# declared after it (src/CMakeLists.txt declares the modules' folders in order, each folder its
# modules in order). Such a link goes upward and may close a circle, which the layers below would
# list as readily as any other link. Called once every module is declared.
function(harvenlode_check_link_order)
    get_property(modules GLOBAL PROPERTY HARVENLODE_MODULE_TARGETS)
    set(later ${modules})
    foreach(module IN LISTS modules)
        get_target_property(links ${module} LINK_LIBRARIES)
        foreach(link IN LISTS links)
            if(link IN_LIST later)
                message(FATAL_ERROR "${module} links ${link}, which is declared after it or is "
                    "itself: a module links only modules declared before it (the order of "
                    "src/CMakeLists.txt's module list)")
            endif()
        endforeach()
        list(REMOVE_AT later 0)
    endforeach()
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

# harvenlode_layer_lines(<out> <folder>...): the layers as docs/architecture.md lists them, one
# line per target built in the given folders of src/ ("<target> -> <links>", the links as its
# CMakeLists.txt names them), the folders given from the top down and each folder's targets from
# the last defined up, so that a target links only targets on the lines below it. The arrow stands
# in one column unless a name is longer, so a new target changes no other line.
function(harvenlode_layer_lines out)
    set(lines "")
    foreach(folder IN LISTS ARGN)
        get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/src/${folder}
            PROPERTY BUILDSYSTEM_TARGETS)
        list(REVERSE targets)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
                continue()
            endif()
            get_target_property(links ${target} LINK_LIBRARIES)
            list(JOIN links ", " links)
            string(LENGTH ${target} length)
            set(gap 1)
            if(length LESS 16)
                math(EXPR gap "17 - ${length}")
            endif()
            string(REPEAT " " ${gap} padding)
            string(APPEND lines "${target}${padding}-> ${links}\n")
        endforeach()
    endforeach()
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# harvenlode_check_layers_doc(<doc> <lines>): stops the configure step when the fenced block under
# "### Layers" in <doc> is not <lines>, naming the lines that differ and giving the block as the
# CMake files make it. A change of <doc> configures again.
function(harvenlode_check_layers_doc doc lines)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${doc})
    file(READ ${doc} text)
    set(block "")
    string(FIND "${text}" "\n### Layers\n" heading)
    if(heading GREATER -1)
        string(SUBSTRING "${text}" ${heading} -1 section)
        string(REGEX MATCH "\n```\n([^`]*)```" fenced "${section}")
        if(fenced)
            set(block "${CMAKE_MATCH_1}")
        endif()
    endif()
    if(block STREQUAL lines)
        return()
    endif()
    harvenlode_split_lines(documented "${block}")
    harvenlode_split_lines(declared "${lines}")
    set(differences "")
    foreach(line IN LISTS documented)
        if(NOT line IN_LIST declared)
            string(APPEND differences "  only in the doc:        ${line}\n")
        endif()
    endforeach()
    foreach(line IN LISTS declared)
        if(NOT line IN_LIST documented)
            string(APPEND differences "  only in the CMake files: ${line}\n")
        endif()
    endforeach()
    if(NOT differences)
        set(differences "  the same lines in another order\n")
    endif()
    string(REGEX REPLACE "([^\n]*\n)" "    \\1" wanted "${lines}")
    message(FATAL_ERROR "The layers in ${doc} (the block under \"### Layers\") differ from the "
        "links the CMake files declare:\n${differences}Make the block read:\n${wanted}")
endfunction()

# The lines of a text as a list; a ";" inside a line stays in it.
function(harvenlode_split_lines out text)
    string(REPLACE ";" "\\;" text "${text}")
    string(REPLACE "\n" ";" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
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

# harvenlode_split_test(<program> [TIMES n] [SHARDS n] PARTS <part> <filter> [<part> <filter> ...])
# Runs a program of harvenlode_add_test as several ctest tests, which ctest runs side by side, so
# that none of them comes near its time: <program>_<part> runs the cases that its GoogleTest filter
# names (positive patterns joined by ":", such as "PostingTest.TwoWorkstations*:Each/Races.*"),
# with the program's label, environment, installation and RUN_SERIAL, and n times a test
# program's time (1 unless given); with SHARDS n each part runs as n tests <program>_<part>_<i>,
# each every n-th of the part's cases (GoogleTest's shards). <program> itself runs every case
# that no part names, so a case added to the program runs there unless a part's filter takes it.
# The parts' filters name disjoint cases. One call a program.
function(harvenlode_split_test program)
    cmake_parse_arguments(ARG "" "TIMES;SHARDS" "PARTS" ${ARGN})
    if(NOT ARG_TIMES)
        set(ARG_TIMES 1)
    endif()
    math(EXPR timeout "${HARVENLODE_TEST_TIMEOUT} * ${ARG_TIMES}")
    get_test_property(${program} LABELS labels)
    get_test_property(${program} ENVIRONMENT environment)
    get_test_property(${program} RUN_SERIAL serial)
    if(NOT serial)
        set(serial FALSE)
    endif()
    set(named)
    while(ARG_PARTS)
        list(POP_FRONT ARG_PARTS part filter)
        if(NOT filter OR filter MATCHES "-")
            message(FATAL_ERROR "${program}_${part}: a part needs a filter of positive patterns")
        endif()
        set(tests)
        if(ARG_SHARDS)
            foreach(shard RANGE 1 ${ARG_SHARDS})
                math(EXPR index "${shard} - 1")
                list(APPEND tests ${program}_${part}_${shard})
                add_test(NAME ${program}_${part}_${shard} COMMAND ${program} --gtest_filter=${filter})
                set_tests_properties(${program}_${part}_${shard} PROPERTIES ENVIRONMENT
                    "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
            endforeach()
        else()
            list(APPEND tests ${program}_${part})
            add_test(NAME ${program}_${part} COMMAND ${program} --gtest_filter=${filter})
            set_tests_properties(${program}_${part} PROPERTIES ENVIRONMENT "${environment}")
        endif()
        set_tests_properties(${tests} PROPERTIES
            LABELS "${labels}"
            TIMEOUT ${timeout}
            RUN_SERIAL ${serial}
            FIXTURES_REQUIRED harvenlode_installation)
        list(APPEND named ${filter})
    endwhile()
    list(JOIN named ":" rest)
    set_property(TEST ${program} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${rest}")
endfunction()
