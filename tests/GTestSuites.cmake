# Run by CTest before the tests: lists a test program's tests and adds one CTest test per suite,
# so that the program starts once per suite rather than once per test. Listed again only when
# the program changed.
# Expects VOK_TARGET, VOK_PROGRAM, VOK_LAUNCHER (a list, may be empty), VOK_SUITES_FILE.
if(NOT EXISTS "${VOK_PROGRAM}")
    # A test that fails, as CTest's own discovery does for a program not built.
    add_test("${VOK_TARGET}_NOT_BUILT" "${VOK_TARGET}_NOT_BUILT")
    return()
endif()
if(NOT EXISTS "${VOK_SUITES_FILE}" OR "${VOK_PROGRAM}" IS_NEWER_THAN "${VOK_SUITES_FILE}")
    execute_process(COMMAND ${VOK_LAUNCHER} "${VOK_PROGRAM}" --gtest_list_tests
        OUTPUT_VARIABLE _out RESULT_VARIABLE _rc ERROR_VARIABLE _err TIMEOUT 60)
    if(NOT _rc EQUAL 0)
        message(FATAL_ERROR "Listing the tests of ${VOK_PROGRAM} failed (${_rc}):\n${_out}${_err}")
    endif()
    string(REPLACE ";" "\\;" _out "${_out}")
    string(REPLACE "\n" ";" _lines "${_out}")
    set(_script "")
    foreach(_line IN LISTS _lines)
        # Suites start at the line's start and end in a dot; typed suites add a comment.
        if(_line MATCHES "^([^ #]+)\\.( |$)")
            set(_suite "${CMAKE_MATCH_1}")
            if(_suite MATCHES "^DISABLED_|/DISABLED_")
                continue()
            endif()
            set(_name "${_suite}.*")
            string(APPEND _script
                "add_test([==[${_name}]==]")
            foreach(_arg IN LISTS VOK_LAUNCHER)
                string(APPEND _script " [==[${_arg}]==]")
            endforeach()
            # A suite that hangs fails within fifteen minutes rather than holding up the run.
            string(APPEND _script " [==[${VOK_PROGRAM}]==] [==[--gtest_filter=${_suite}.*]==])\n"
                "set_tests_properties([==[${_name}]==] PROPERTIES LABELS ${VOK_TARGET} TIMEOUT 900 ENVIRONMENT QT_QPA_PLATFORM=offscreen"
                # Skipped only when every test of the suite was: no test passed, none failed.
                " SKIP_REGULAR_EXPRESSION [==[\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n(\\[  SKIPPED \\] [^\n]*\n)*$]==])\n")
        endif()
    endforeach()
    file(WRITE "${VOK_SUITES_FILE}" "${_script}")
endif()
include("${VOK_SUITES_FILE}")
