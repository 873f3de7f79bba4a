# Runs one batch of a GoogleTest program's tests (cmake -P context) and answers for every test it
# lists: batch_guard --limit=seconds --progress=file -- cmake -DQZ_BATCH=name
#   -DQZ_TESTS=Suite.a:Suite.b -DQZ_BUDGET=seconds -DQZ_PROGRESS=file [-DQZ_TEST_LIMIT=seconds]
#   [-DQZ_SKIP_LOG=file] -P QzTestRun.cmake -- <command...>
#
# The program (tests/support/test_main.cpp) notes each test's start and end in the progress file
# as it goes, so what a process that ended early ran is known however it ended: a test that calls
# exit(0), a crash, a hang. The runner's guard (tests/batching/batch_guard.cpp, which runs it) notes
# a test still running after QZ_TEST_LIMIT seconds as hung and ends the program with every process
# it started. The rest of the batch then runs in a new process, filtered to the tests not yet
# started, so a crash or a hang hides no later fault; the batch's budget only guards against a
# program that could not be ended. The batch passes only when every listed test ended passed or
# skipped, every process ended cleanly and left nothing in its temp folder (the guard's
# QZ_BATCH_TEMP); its last line counts what happened, skips included, and a failing batch names
# each test that failed, ended the process or did not run.

# A script has no project: without policies, if() would take TRUE and ON for variable names.
cmake_policy(VERSION 3.16)
set(command "")
set(take OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(take)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(take ON)
  endif()
endforeach()
if(NOT command OR NOT DEFINED QZ_TESTS OR NOT QZ_PROGRESS)
  message(FATAL_ERROR "usage: cmake -DQZ_BATCH=.. -DQZ_TESTS=a:b -DQZ_BUDGET=s -DQZ_PROGRESS=file -P QzTestRun.cmake -- command")
endif()
if(NOT QZ_BUDGET)
  set(QZ_BUDGET 300)
endif()
if(NOT QZ_TEST_LIMIT)
  set(QZ_TEST_LIMIT 300)
endif()

string(REPLACE ":" ";" listed "${QZ_TESTS}")
list(LENGTH listed listed_count)
set(remaining ${listed})
set(passed "")
set(failed "")
set(skipped "")
set(ended "")      # "name (how)" of each test in flight when its process ended
set(problems "")   # processes that failed outside any test
string(TIMESTAMP start "%s")
get_filename_component(progress_dir "${QZ_PROGRESS}" DIRECTORY)
file(MAKE_DIRECTORY "${progress_dir}")
set(ENV{QZ_TEST_PROGRESS} "${QZ_PROGRESS}")

# A temp folder of the batch's own, which the guard makes and removes however the batch ends: what
# a process leaves in it is known to be its own, however many batches run side by side. A process
# that ended cleanly must have removed all it made there; what one that crashed or hung left is
# removed here. The single-instance guard's socket has no path, so how long this folder's is does
# not matter to it.
set(temp "$ENV{QZ_BATCH_TEMP}")
if(NOT temp OR NOT IS_DIRECTORY "${temp}")
  message(FATAL_ERROR "no batch temp folder (QZ_BATCH_TEMP): the runner runs under tests/batching/batch_guard")
endif()
set(ENV{TMPDIR} "${temp}")

# At most one process a listed test: each one after the first starts a test not started before.
foreach(round RANGE 1 ${listed_count})
  if(NOT remaining)
    break()
  endif()
  string(TIMESTAMP now "%s")
  math(EXPR left "${QZ_BUDGET} - (${now} - ${start})")
  if(left LESS 1)
    list(APPEND problems "no time left for the rest of the batch")
    break()
  endif()
  list(JOIN remaining ":" filter)
  file(REMOVE "${QZ_PROGRESS}")
  execute_process(COMMAND ${command} "--gtest_filter=${filter}"
    TIMEOUT ${left}
    RESULT_VARIABLE status)

  set(records "")
  if(EXISTS "${QZ_PROGRESS}")
    file(STRINGS "${QZ_PROGRESS}" records)
  endif()
  set(in_flight "")
  set(started 0)
  set(hung OFF)
  set(failed_before "${failed}")
  foreach(record IN LISTS records)
    if(record MATCHES "^start (.+)$")
      set(in_flight "${CMAKE_MATCH_1}")
      list(REMOVE_ITEM remaining "${in_flight}")
      math(EXPR started "${started} + 1")
    elseif(record MATCHES "^(passed|failed|skipped) (.+)$")
      list(APPEND ${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
      if(in_flight STREQUAL CMAKE_MATCH_2)
        set(in_flight "")
      endif()
    elseif(record STREQUAL "hung")
      set(hung ON)
    endif()
  endforeach()

  if(hung)
    set(how "hung past the limit of ${QZ_TEST_LIMIT} s a test has")
  elseif(status MATCHES "timeout")
    set(how "timed out after the batch's ${QZ_BUDGET} s")
  else()
    set(how "ended the process with status ${status}")
  endif()
  set(clean OFF)
  if(in_flight)
    list(APPEND ended "${in_flight} ${how}")
    if(remaining AND NOT status MATCHES "timeout")
      message(NOTICE "[ QZ-BATCH ] ${in_flight} ${how}; the rest of the batch runs in a new process")
    endif()
  elseif(NOT status STREQUAL "0" AND NOT (status STREQUAL "1" AND NOT failed STREQUAL failed_before))
    # Status 1 is the program's answer to a failed test; any other (a leak found at exit, a
    # fault after the last test) is a fault of its own.
    list(APPEND problems "the program ${how} outside any test")
  else()
    set(clean ON)
  endif()

  file(GLOB left LIST_DIRECTORIES true RELATIVE "${temp}" "${temp}/*")
  if(left)
    if(clean)
      list(JOIN left ", " names)
      list(APPEND problems "left in the temp folder by a process that ended cleanly: ${names}")
    endif()
    file(REMOVE_RECURSE "${temp}")
    file(MAKE_DIRECTORY "${temp}")
  endif()
  if(started EQUAL 0 OR status MATCHES "timeout")
    break()
  endif()
endforeach()

list(LENGTH passed passed_count)
list(LENGTH failed failed_count)
list(LENGTH skipped skipped_count)
list(LENGTH ended ended_count)
list(LENGTH remaining not_run_count)
math(EXPR run_count "${passed_count} + ${failed_count} + ${skipped_count}")

set(report "")
foreach(test IN LISTS skipped)
  string(APPEND report "[ QZ-BATCH ] skipped: ${test}\n")
  if(QZ_SKIP_LOG)
    # A whole run's skips, gathered from every batch for its summary (./check).
    file(APPEND "${QZ_SKIP_LOG}" "${test}\n")
  endif()
endforeach()
foreach(test IN LISTS failed)
  string(APPEND report "[ QZ-BATCH ] failed: ${test}\n")
endforeach()
foreach(entry IN LISTS ended)
  string(APPEND report "[ QZ-BATCH ] did not finish: ${entry}\n")
endforeach()
foreach(test IN LISTS remaining)
  string(APPEND report "[ QZ-BATCH ] not run: ${test}\n")
endforeach()
foreach(problem IN LISTS problems)
  string(APPEND report "[ QZ-BATCH ] ${problem}\n")
endforeach()
set(summary "[ QZ-BATCH ] ${QZ_BATCH}: ${run_count} of ${listed_count} run: ${passed_count} passed, ${skipped_count} skipped, ${failed_count} failed, ${ended_count} did not finish, ${not_run_count} not run")

if(run_count EQUAL listed_count AND failed_count EQUAL 0 AND ended_count EQUAL 0 AND NOT problems)
  # ctest's SKIP_REGULAR_EXPRESSION: a batch whose every test skipped shows as skipped.
  if(skipped_count EQUAL listed_count AND listed_count GREATER 0)
    string(APPEND report "[ QZ-ALL-SKIPPED ] every test of this run was skipped\n")
  endif()
  message(NOTICE "${report}${summary}")
else()
  # The only way to a failing status: an error, whose indented text is kept as it is written.
  message(NOTICE "${report}")
  message(FATAL_ERROR "  ${summary}")
endif()
