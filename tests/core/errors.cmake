# Error reports, mail, key filter and the other widget-free helpers of the screen kit.
include(${CMAKE_CURRENT_LIST_DIR}/ui/smtpsink.cmake)

harvenlode_add_test(tst_kit_keyfilter SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keyfilter.cpp
    LIBS core LABEL kit)
harvenlode_add_test(tst_kit_errorreport SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_errorreport.cpp
    LIBS core LABEL kit)
harvenlode_add_test(tst_kit_smtpmailer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_smtpmailer.cpp ${HARVENLODE_SMTP_SINK_SOURCES}
    LIBS core Qt6::Network LABEL kit)
harvenlode_use_smtp_sink(tst_kit_smtpmailer)
