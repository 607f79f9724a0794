harvenlode_add_test(tst_schedulerule SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_schedulerule.cpp
    LIBS core LABEL sched)
harvenlode_add_test(tst_schedulenextdate SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_schedulenextdate.cpp
    LIBS core LABEL sched)
harvenlode_add_test(tst_servicehelpers SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_servicehelpers.cpp
    LIBS core LABEL sched)
