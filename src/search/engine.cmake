# The directory walk, the server worker and search run control.
target_sources(zozevor_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DirectoryWalk.cpp ${CMAKE_CURRENT_LIST_DIR}/DirectoryWalk.h
    ${CMAKE_CURRENT_LIST_DIR}/SearchEngine.cpp ${CMAKE_CURRENT_LIST_DIR}/SearchEngine.h
    ${CMAKE_CURRENT_LIST_DIR}/ServerConnect.cpp ${CMAKE_CURRENT_LIST_DIR}/ServerConnect.h
    ${CMAKE_CURRENT_LIST_DIR}/ServerWorker.cpp ${CMAKE_CURRENT_LIST_DIR}/ServerWorker.h)
