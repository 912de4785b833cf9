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
# ISOLATED: the test runs under qln_isolated (tests/support/Isolated.cpp), in a
# network namespace of its own, so that no other program can take or reach the
# loopback ports or the display it uses; where none can be made it is skipped
# with the reason (exit 77).
#
# A test sees the folders of the libraries it links, and tests/ as a whole.
add_custom_target(qln_sanitize_tests)

function(qln_add_test name)
    cmake_parse_arguments(ARG "QT;RESOURCES;SANITIZE;ISOLATED" "SHARDS" "SOURCES;LIBS" ${ARGN})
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
    set(command ${name})
    if(ARG_ISOLATED)
        set(command $<TARGET_FILE:qln_isolated> $<TARGET_FILE:${name}>)
        add_dependencies(${name} qln_isolated)
    endif()
    if(ARG_SHARDS)
        set(tests "")
        foreach(shard RANGE 1 ${ARG_SHARDS})
            math(EXPR index "${shard} - 1")
            add_test(NAME ${name}_shard${shard} COMMAND ${command})
            set_tests_properties(${name}_shard${shard} PROPERTIES ENVIRONMENT
                "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
            list(APPEND tests ${name}_shard${shard})
        endforeach()
    else()
        add_test(NAME ${name} COMMAND ${command})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
        set(tests ${name})
    endif()
    set_tests_properties(${tests} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
    if(ARG_SANITIZE)
        set_property(TEST ${tests} APPEND PROPERTY LABELS sanitize)
        add_dependencies(qln_sanitize_tests ${name})
    endif()
    if(ARG_ISOLATED)
        set_property(TEST ${tests} APPEND PROPERTY LABELS network)
        if(ARG_SANITIZE)
            add_dependencies(qln_sanitize_tests qln_isolated)
        endif()
    endif()
endfunction()

# qln_add_screen_test(<name> <script> [ENVIRONMENT <VAR=value>...])
#
# A script that drives the real program on a virtual screen of its own
# (scripts/lib/tool-driver.sh), run by bash under qln_isolated, in a network
# namespace of its own (so that the display number and the sockets are the
# test's alone) and a D-Bus session of its own. It sees QLN72T_SOURCE_DIR and
# DRIVE_BUILD besides what ENVIRONMENT adds.
function(qln_add_screen_test name script)
    cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
    add_test(NAME ${name} COMMAND $<TARGET_FILE:qln_isolated> dbus-run-session -- bash ${script})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QLN72T_SOURCE_DIR=${PROJECT_SOURCE_DIR};DRIVE_BUILD=${PROJECT_BINARY_DIR}"
        TIMEOUT 120 SKIP_RETURN_CODE 77 LABELS screen)
    if(ARG_ENVIRONMENT)
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${ARG_ENVIRONMENT})
    endif()
endfunction()
