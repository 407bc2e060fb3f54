# Our FTP client against pyftpdlib, vsftpd and our misbehaving server.
add_executable(ftp_client_tests ${CMAKE_CURRENT_LIST_DIR}/FtpClientTest.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/FtpClientPartsTest.cpp)
target_link_libraries(ftp_client_tests PRIVATE zozevor_core zozevor_test_fixtures
                                               GTest::gmock GTest::gtest_main)
zozevor_discover_tests(ftp_client_tests LABELS engine threaded)
