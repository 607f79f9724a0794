# Service schedules: next due dates, meter readings, crew history and labour costs.
target_sources(core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/schedulerule.cpp ${CMAKE_CURRENT_LIST_DIR}/schedulerule.h
    ${CMAKE_CURRENT_LIST_DIR}/nextscheduleddate.cpp ${CMAKE_CURRENT_LIST_DIR}/nextscheduleddate.h
    ${CMAKE_CURRENT_LIST_DIR}/servicehelpers.cpp ${CMAKE_CURRENT_LIST_DIR}/servicehelpers.h
)
