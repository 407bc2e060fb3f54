# The result list, its sorting and the actions on a selected result: the Qt side of the results.
target_sources(zozevor_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ResultActions.cpp ${CMAKE_CURRENT_LIST_DIR}/ResultActions.h
    ${CMAKE_CURRENT_LIST_DIR}/ResultDownload.cpp ${CMAKE_CURRENT_LIST_DIR}/ResultDownload.h
    ${CMAKE_CURRENT_LIST_DIR}/ResultList.cpp ${CMAKE_CURRENT_LIST_DIR}/ResultList.h
    ${CMAKE_CURRENT_LIST_DIR}/ResultModel.cpp ${CMAKE_CURRENT_LIST_DIR}/ResultModel.h)
