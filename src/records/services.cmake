# The service record and the services manager.
target_sources(records PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/clsservices.h
    ${CMAKE_CURRENT_LIST_DIR}/clsservicesmanager.cpp ${CMAKE_CURRENT_LIST_DIR}/clsservicesmanager.h
)
