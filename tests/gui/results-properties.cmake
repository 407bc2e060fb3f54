# Read by ctest after result_gui_tests' discovered tests: their labels and environment.
foreach(test IN LISTS result_gui_tests_TESTS)
    set_tests_properties("${test}" PROPERTIES
        LABELS "gui;threaded"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_CURRENT_LIST_DIR}/tsan-qt.supp")
endforeach()
