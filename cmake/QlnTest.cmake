# qln_add_test(<name> SOURCES <files...> LIBS <libs...> [QT] [RESOURCES] [SANITIZE])
#
# One GoogleTest executable per call, registered with CTest under <name>.
# QT: the test links the shared main that starts a QApplication on the
# offscreen platform, so real widgets can be built without a screen.
# RESOURCES: that main also registers the program's resources (templates,
# strings, icons) before the first test, as the program does at start-up.
# SANITIZE: the test is also built and run in the sanitizer tree
# (label "sanitize", built by the target qln_sanitize_tests).
# SHARDS n: CTest runs the executable as n tests, <name>_shard1 .. n, each with
# its share of the cases (GoogleTest's own sharding), so that a long test runs
# on several cores at once.
#
# A test sees the folders of the libraries it links, and tests/ as a whole.
add_custom_target(qln_sanitize_tests)

function(qln_add_test name)
    cmake_parse_arguments(ARG "QT;RESOURCES;SANITIZE" "SHARDS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    qln_expose_folder(${name} PRIVATE tests)
    if(ARG_RESOURCES)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} qln_test_support_resources GTest::gtest)
    elseif(ARG_QT)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} qln_test_support GTest::gtest)
    else()
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    endif()
    set(environment "QT_QPA_PLATFORM=offscreen;QLN72T_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    if(ARG_SHARDS)
        set(tests "")
        foreach(shard RANGE 1 ${ARG_SHARDS})
            math(EXPR index "${shard} - 1")
            add_test(NAME ${name}_shard${shard} COMMAND ${name})
            set_tests_properties(${name}_shard${shard} PROPERTIES ENVIRONMENT
                "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
            list(APPEND tests ${name}_shard${shard})
        endforeach()
    else()
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
        set(tests ${name})
    endif()
    set_tests_properties(${tests} PROPERTIES TIMEOUT 300)
    if(ARG_SANITIZE)
        set_tests_properties(${tests} PROPERTIES LABELS sanitize)
        add_dependencies(qln_sanitize_tests ${name})
    endif()
endfunction()
