# Passwords, log-in, user rights and user management without widgets, and this release's change
# script.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CORE_SODIUM REQUIRED IMPORTED_TARGET libsodium)

target_sources(core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/login.cpp ${CMAKE_CURRENT_LIST_DIR}/login.h
    ${CMAKE_CURRENT_LIST_DIR}/passwords.cpp ${CMAKE_CURRENT_LIST_DIR}/passwords.h
    ${CMAKE_CURRENT_LIST_DIR}/usermanagement.cpp ${CMAKE_CURRENT_LIST_DIR}/usermanagement.h
    ${CMAKE_CURRENT_LIST_DIR}/userroles.cpp ${CMAKE_CURRENT_LIST_DIR}/userroles.h
)
target_link_libraries(core PUBLIC PkgConfig::CORE_SODIUM)

set(changes_dir ${PROJECT_SOURCE_DIR}/data/changes)
qt_add_resources(core changes
    PREFIX "/changes"
    BASE ${changes_dir}
    FILES ${changes_dir}/changes.sql
)
