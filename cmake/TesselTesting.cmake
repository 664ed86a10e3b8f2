# Test and benchmark helpers shared by every sub-project.
#
#   tessel_add_gtest(<name> SOURCES ... [LIBS ...] [SANITIZE | LABELS ...])
#     A GoogleTest executable whose cases CTest discovers when it runs. SANITIZE marks
#     it for the second, sanitized build (label "sanitize", built by `sanitize_tests`).
#     Cases labelled "display" run one at a time; cases labelled "window_manager" run alone,
#     each on a display of its own with a window manager.
#   tessel_add_benchmark(<name> SOURCES ... [LIBS ...])
#     A Google Benchmark executable; CTest runs it once, briefly, as a smoke test.

function(tessel_add_gtest name)
    cmake_parse_arguments(T "SANITIZE" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock ${T_LIBS})
    set(labels ${T_LABELS})
    if(T_SANITIZE)
        # gtest_discover_tests writes the labels unquoted, so a discovered case can carry
        # only one label: sanitized tests carry "sanitize" alone.
        if(T_LABELS)
            message(FATAL_ERROR "tessel_add_gtest(${name}): SANITIZE and LABELS cannot be combined")
        endif()
        set(labels sanitize)
        set_property(GLOBAL APPEND PROPERTY TESSEL_SANITIZE_TESTS ${name})
    endif()
    # Tests that put windows on the shared virtual display read pixels from it, so they
    # must not overlap with each other.
    set(sharing "")
    if("display" IN_LIST labels)
        set(sharing RESOURCE_LOCK display)
    endif()
    # Tests that need a window manager each run on a display of their own with one, and with
    # no other test beside them: they measure what windows cost, which other tests on the same
    # cores would add to and stretch.
    if("window_manager" IN_LIST labels)
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/with-window-manager.sh")
        set(sharing RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${labels}" ${sharing})
endfunction()

function(tessel_add_benchmark name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE benchmark::benchmark_main ${B_LIBS})
    add_test(NAME ${name}_smoke COMMAND ${name} --benchmark_min_time=0.01)
    set_tests_properties(${name}_smoke PROPERTIES LABELS benchmark)
endfunction()

function(tessel_finish_sanitize_target)
    get_property(tests GLOBAL PROPERTY TESSEL_SANITIZE_TESTS)
    add_custom_target(sanitize_tests)
    if(tests)
        add_dependencies(sanitize_tests ${tests})
    endif()
endfunction()
