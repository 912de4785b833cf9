# qln_add_test(<name> SOURCES <files...> LIBS <libs...> [QT] [SANITIZE])
#
# One GoogleTest executable per call, registered with CTest under <name>.
# QT: the test links the shared main that starts a QApplication on the
# offscreen platform, so real widgets can be built without a screen.
# SANITIZE: the test is also built and run in the sanitizer tree
# (label "sanitize", built by the target qln_sanitize_tests).
add_custom_target(qln_sanitize_tests)

function(qln_add_test name)
    cmake_parse_arguments(ARG "QT;SANITIZE" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    if(ARG_QT)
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

# qln_add_library(<name> <sources...>): one static library per source folder.
function(qln_add_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
