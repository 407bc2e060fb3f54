# The walk and run control over fake connections, and zozevor-find against real servers.

add_executable(walk_tests ${CMAKE_CURRENT_LIST_DIR}/DirectoryWalkTest.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/FakeFtp.h)
target_link_libraries(walk_tests PRIVATE zozevor_core GTest::gmock GTest::gtest_main)
zozevor_discover_tests(walk_tests LABELS engine)

add_executable(search_engine_tests ${CMAKE_CURRENT_LIST_DIR}/SearchEngineTest.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/FakeFtp.h)
target_link_libraries(search_engine_tests PRIVATE zozevor_core GTest::gmock GTest::gtest_main)
zozevor_discover_tests(search_engine_tests LABELS engine threaded)

add_executable(find_command_tests ${CMAKE_CURRENT_LIST_DIR}/FindCommandTest.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/FindProgram.cpp)
target_link_libraries(find_command_tests PRIVATE zozevor_core zozevor_test_fixtures
                                                 GTest::gmock GTest::gtest_main)
target_compile_definitions(find_command_tests PRIVATE
                           ZOZEVOR_FIND_BINARY="$<TARGET_FILE:zozevor-find>")
add_dependencies(find_command_tests zozevor-find)
zozevor_discover_tests(find_command_tests LABELS engine threaded)

add_executable(kept_listing_tests ${CMAKE_CURRENT_LIST_DIR}/KeptListingTest.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/FakeFtp.h)
target_link_libraries(kept_listing_tests PRIVATE zozevor_core GTest::gmock GTest::gtest_main)
zozevor_discover_tests(kept_listing_tests LABELS engine threaded)

# The engine and zozevor-find against hostile servers, and against protocol chaos.
add_executable(hostile_server_tests ${CMAKE_CURRENT_LIST_DIR}/HostileServerTest.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/FindProgram.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/FakeFtp.h)
target_link_libraries(hostile_server_tests PRIVATE zozevor_core zozevor_test_fixtures
                                                   GTest::gmock GTest::gtest_main)
target_compile_definitions(hostile_server_tests PRIVATE
                           ZOZEVOR_FIND_BINARY="$<TARGET_FILE:zozevor-find>")
add_dependencies(hostile_server_tests zozevor-find)
zozevor_discover_tests(hostile_server_tests LABELS engine threaded)
