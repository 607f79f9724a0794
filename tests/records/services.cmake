harvenlode_add_test(tst_records_services
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_services.cpp ${CMAKE_CURRENT_LIST_DIR}/recordtestsupport.h
    LIBS records LABEL sched)
