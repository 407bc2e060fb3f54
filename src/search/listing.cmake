# Listing lines and control-connection replies: pure parsing, no sockets.
target_sources(zozevor_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FtpReplies.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FtpReplies.h
    ${CMAKE_CURRENT_LIST_DIR}/ListingParser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListingParser.h)
