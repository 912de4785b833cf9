# qln_add_test(<name> SOURCES <files...> LIBS <libs...> [QT] [RESOURCES] [SANITIZE])
#
# One GoogleTest executable per call, registered with CTest under <name>.
# QT: the test links the shared main that starts a QApplication on the
# offscreen platform, so real widgets can be built without a screen.
# RESOURCES: that main also registers the program's resources (templates,
# strings, icons) before the first test, as the program does at start-up.
# SANITIZE: the test is also built and run in the sanitizer tree
# (label "sanitize", built by the target qln_sanitize_tests).
#
# A test sees the folders of the libraries it links, and tests/ as a whole.
add_custom_target(qln_sanitize_tests)

function(qln_add_test name)
    cmake_parse_arguments(ARG "QT;RESOURCES;SANITIZE" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    qln_expose_folder(${name} PRIVATE tests)
    if(ARG_RESOURCES)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} qln_test_support_resources GTest::gtest)
    elseif(ARG_QT)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} qln_test_support GTest::gtest)
    else()
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QLN72T_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
        TIMEOUT 300)
    if(ARG_SANITIZE)
        set_tests_properties(${name} PROPERTIES LABELS sanitize)
        add_dependencies(qln_sanitize_tests ${name})
    endif()
endfunction()
