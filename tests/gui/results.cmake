# The result list, its sorting and the actions on a selected result; the downloads run against
# pyftpdlib and on threads of their own, so CI also runs these under TSan (label "threaded").
add_executable(result_gui_tests
    ${CMAKE_CURRENT_LIST_DIR}/ResultActionsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ResultModelTest.cpp)
target_link_libraries(result_gui_tests PRIVATE zozevor_gui_test_support)
gtest_discover_tests(result_gui_tests DISCOVERY_TIMEOUT 60)
# gtest_discover_tests flattens list values given as PROPERTIES (two labels would become a label
# and a property name), so the labels and environment are set once the tests are known.
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
             ${CMAKE_CURRENT_LIST_DIR}/results-properties.cmake)
