# Log-in, passwords, user rights, user management and the set-up of the administrator.
harvenlode_add_test(tst_admin_login SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_login.cpp
    LIBS core LABEL admin)
harvenlode_add_test(tst_admin_userroles SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_userroles.cpp
    LIBS core LABEL admin)
harvenlode_add_test(tst_admin_setup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_adminsetup.cpp
    LIBS core LABEL admin)
