# The Qt part of the server list: the add-server dialog.
target_sources(zozevor_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CAddServerDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CAddServerDlg.h)
