# Turns a GoogleTest program's list of tests into ctest entries at test time (ctest -P context).
#
# A test suite runs as one process: starting an instrumented test program costs about half a
# second of one core (its globals registered, its pages mapped, the leak scan at exit), more than
# most tests take, and a suite's tests share what the program starts anyway. A parameterised or
# typed suite (a name with "/") keeps one process per test: its rows are the long play-throughs,
# bot levels and level rows that must spread over the cores.
#
# Each entry runs through the batch runner (QzTestRun.cmake) under its guard (tests/batching/
# batch_guard.cpp), which answer for every test the entry lists however the program ends: a test
# that ends the process, by exit(0), a crash or a hang past QZ_TIMEOUT, hides neither itself nor
# the tests after it.
#
# Variables: QZ_EXE, QZ_EMULATOR (a list), QZ_WORKDIR, QZ_COST, QZ_TIMEOUT (the limit on one test,
# in seconds), QZ_OUT (the file of add_test lines written), QZ_LIST_TIMEOUT, QZ_CMAKE (the cmake
# program), QZ_RUN_SCRIPT (the runner), QZ_GUARD (the runner's guard), QZ_SKIP_LOG (the file each
# skipped test is added to, or empty).

execute_process(COMMAND ${QZ_EMULATOR} "${QZ_EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${QZ_WORKDIR}"
  TIMEOUT ${QZ_LIST_TIMEOUT}
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${QZ_EXE} --gtest_list_tests failed (${status}):\n${listing}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(script "")
set(suite "")
set(suite_tests 0)
set(suite_names "")
set(emulator "")
foreach(word IN LISTS QZ_EMULATOR)
  string(APPEND emulator " [==[${word}]==]")
endforeach()

# Writes one entry: its name, the tests it runs (":"-joined), how many and what each weighs. The
# guard ends a test that runs past QZ_TIMEOUT, and the batch runner (QzTestRun.cmake) answers for
# each test and stops the program within the entry's time should it not end; ctest's own timeout
# comes later and only guards the runner.
macro(qz_entry name tests count weight)
  math(EXPR cost "${QZ_COST} * ${count} * ${weight}")
  math(EXPR timeout "${QZ_TIMEOUT} * ${count}")
  if(timeout GREATER 1800)
    set(timeout 1800)
  endif()
  # A minute past the limit of one test, so that the guard ends a hung test and the runner names it.
  math(EXPR least "${QZ_TIMEOUT} + 60")
  if(timeout LESS least)
    set(timeout ${least})
  endif()
  math(EXPR guard "${timeout} + 60")
  string(MAKE_C_IDENTIFIER "${name}" progress)
  set(progress "${QZ_WORKDIR}/batch_progress/${progress}")
  string(APPEND script
    "add_test([==[${name}]==] [==[${QZ_GUARD}]==] --limit=${QZ_TIMEOUT} [==[--progress=${progress}]==] --"
    " [==[${QZ_CMAKE}]==] [==[-DQZ_BATCH=${name}]==] [==[-DQZ_TESTS=${tests}]==]"
    " -DQZ_BUDGET=${timeout} -DQZ_TEST_LIMIT=${QZ_TIMEOUT} [==[-DQZ_PROGRESS=${progress}]==]"
    " [==[-DQZ_SKIP_LOG=${QZ_SKIP_LOG}]==]"
    " -P [==[${QZ_RUN_SCRIPT}]==] --${emulator} [==[${QZ_EXE}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${QZ_WORKDIR}]==]"
    " TIMEOUT ${guard} COST ${cost} SKIP_REGULAR_EXPRESSION [==[\\[ QZ-ALL-SKIPPED \\]]==])\n")
endmacro()

macro(qz_close_suite)
  if(suite AND NOT suite MATCHES "/" AND suite_tests GREATER 0)
    list(JOIN suite_names ":" joined)
    qz_entry("${suite}" "${joined}" ${suite_tests} 1)
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(next "${CMAKE_MATCH_1}")  # before the close's own matches
    qz_close_suite()
    set(suite "${next}")
    set(suite_tests 0)
    set(suite_names "")
  elseif(suite AND line MATCHES "^  ([^ ]+)( .*)?$")
    set(test "${CMAKE_MATCH_1}")
    if(test MATCHES "^DISABLED_" OR suite MATCHES "(^|/)DISABLED_")
      continue()
    endif()
    math(EXPR suite_tests "${suite_tests} + 1")
    list(APPEND suite_names "${suite}.${test}")
    if(suite MATCHES "/")
      # A row is one of the long ones: it counts as ten tests.
      qz_entry("${suite}.${test}" "${suite}.${test}" 1 10)
    endif()
  endif()
endforeach()
qz_close_suite()

file(WRITE "${QZ_OUT}" "${script}")
