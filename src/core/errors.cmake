# Error reports, mail, grid layouts and the widget-free helpers of the screens.
find_package(CURL REQUIRED)
target_sources(core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/durationtext.cpp ${CMAKE_CURRENT_LIST_DIR}/durationtext.h
    ${CMAKE_CURRENT_LIST_DIR}/errorreport.cpp ${CMAKE_CURRENT_LIST_DIR}/errorreport.h
    ${CMAKE_CURRENT_LIST_DIR}/gridsettings.cpp ${CMAKE_CURRENT_LIST_DIR}/gridsettings.h
    ${CMAKE_CURRENT_LIST_DIR}/keyfilter.cpp ${CMAKE_CURRENT_LIST_DIR}/keyfilter.h
    ${CMAKE_CURRENT_LIST_DIR}/smtpmailer.cpp ${CMAKE_CURRENT_LIST_DIR}/smtpmailer.h
)
target_link_libraries(core PUBLIC CURL::libcurl)
