# Our TLS stream against a Python TLS server with a certificate made at test time.
add_executable(tls_stream_tests ${CMAKE_CURRENT_LIST_DIR}/TlsStreamTest.cpp)
target_link_libraries(tls_stream_tests PRIVATE zozevor_core zozevor_test_fixtures GTest::gtest_main)
target_compile_definitions(tls_stream_tests
    PRIVATE ZOZEVOR_TLSD="${PROJECT_SOURCE_DIR}/tests/fixtures/tlsd.py")
zozevor_discover_tests(tls_stream_tests LABELS engine threaded)

# Our FTP client over TLS against pyftpdlib and vsftpd with certificates made at test time.
add_executable(ftp_tls_tests ${CMAKE_CURRENT_LIST_DIR}/FtpTlsTest.cpp)
target_link_libraries(ftp_tls_tests PRIVATE zozevor_core zozevor_test_fixtures
                                            GTest::gmock GTest::gtest_main)
zozevor_discover_tests(ftp_tls_tests LABELS engine threaded)
