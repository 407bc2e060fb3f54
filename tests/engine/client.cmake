# Our FTP client against pyftpdlib, vsftpd and our misbehaving server.
if(TARGET zozevor_test_fixtures)
    add_executable(ftp_client_tests ${CMAKE_CURRENT_LIST_DIR}/FtpClientTest.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/FtpClientPartsTest.cpp)
    target_link_libraries(ftp_client_tests PRIVATE zozevor_core zozevor_test_fixtures
                                                   GTest::gmock GTest::gtest_main)
    gtest_discover_tests(ftp_client_tests DISCOVERY_TIMEOUT 60 TEST_LIST ftp_client_tests_TESTS)
    zozevor_label_discovered_tests(ftp_client_tests engine threaded)
endif()
