# Listing lines and control-connection replies.
target_sources(unit_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FtpRepliesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListingParserTest.cpp)
