# The test batches (cmake/QzTestBatches.cmake, cmake/QzTestRun.cmake, tests/batching/batch_guard.cpp)
# on a probe program whose tests end their process in each way: every batch answers for each test
# it lists, names what did not pass and counts what it skipped in its last line; a hung test costs
# its limit, not the batch, whatever signals it blocks; what a process leaves in the temp folder
# fails the batch; a batch stopped as Ctrl-C stops it, or by a signal to its runner, leaves neither
# its temp folder nor a process. Run by ctest with PROBE, GUARD, SOURCE and WORK set.
# A script has no project: without policies, if() would take TRUE and ON for variable names.
cmake_policy(VERSION 3.16)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/tmp")
# The batches' temp folders are made here, where what they leave can be seen.
set(ENV{TMPDIR} "${WORK}/tmp")

# The batches' own script writes add_test lines; here they are kept to be run one by one.
set(entries "")
function(add_test name)
  set(entries ${entries} "${name}" PARENT_SCOPE)
  set(command_${name} "${ARGN}" PARENT_SCOPE)
endfunction()
function(set_tests_properties name)
  set(properties_${name} "${ARGN}" PARENT_SCOPE)
endfunction()

set(QZ_EXE "${PROBE}")
set(QZ_EMULATOR "")
set(QZ_WORKDIR "${WORK}")
set(QZ_COST 1)
set(QZ_TIMEOUT 300)
set(QZ_LIST_TIMEOUT 60)
set(QZ_OUT "${WORK}/probe_batches.cmake")
set(QZ_CMAKE "${CMAKE_COMMAND}")
set(QZ_RUN_SCRIPT "${SOURCE}/cmake/QzTestRun.cmake")
set(QZ_GUARD "${GUARD}")
set(QZ_SKIP_LOG "${WORK}/skipped_tests.txt")
include("${SOURCE}/cmake/QzTestBatches.cmake")
include("${QZ_OUT}")

set(expected_entries AllSkip Crashes DeathTestChild EndsBeforeItsTests EndsTheProcess Hangs HangsDeaf
  LeavesAFolder PassesAndSkips Skips)
list(SORT entries)
if(NOT entries STREQUAL expected_entries)
  message(SEND_ERROR "the probe's batches are \"${entries}\", not \"${expected_entries}\"")
endif()

# Runs a batch as ctest would and wants its status (0 or not) and each of the lines in its output;
# the last expected line is the batch's last line. BATCH_LIMIT and BATCH_BUDGET, where set, replace
# the limit a test has and the batch's time.
function(expect_batch name passes)
  set(command ${command_${name}})
  if(BATCH_LIMIT)
    list(TRANSFORM command REPLACE "^-DQZ_TEST_LIMIT=.*" "-DQZ_TEST_LIMIT=${BATCH_LIMIT}")
    list(TRANSFORM command REPLACE "^--limit=.*" "--limit=${BATCH_LIMIT}")
  endif()
  if(BATCH_BUDGET)
    list(TRANSFORM command REPLACE "^-DQZ_BUDGET=.*" "-DQZ_BUDGET=${BATCH_BUDGET}")
  endif()
  execute_process(COMMAND ${command} WORKING_DIRECTORY "${WORK}" TIMEOUT 200
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(passes AND NOT status EQUAL 0)
    message(SEND_ERROR "${name}: the batch failed (${status}):\n${output}")
  elseif(NOT passes AND status EQUAL 0)
    message(SEND_ERROR "${name}: the batch passed:\n${output}")
  endif()
  set(last "")
  foreach(line IN LISTS ARGN)
    string(FIND "${output}" "${line}" at)
    if(at LESS 0)
      message(SEND_ERROR "${name}: no \"${line}\" in:\n${output}")
    endif()
    set(last "${line}")
  endforeach()
  string(STRIP "${output}" stripped)
  string(REGEX REPLACE ".*\n" "" final "${stripped}")
  string(STRIP "${final}" final)
  if(NOT final STREQUAL last)
    message(SEND_ERROR "${name}: the last line is \"${final}\", not \"${last}\"")
  endif()
  # ctest's own skip: only a batch every test of which skipped says the words.
  string(FIND "${output}" "[ QZ-ALL-SKIPPED ]" all_skipped)
  if(name STREQUAL "AllSkip")
    if(all_skipped LESS 0)
      message(SEND_ERROR "${name}: no \"[ QZ-ALL-SKIPPED ]\" in:\n${output}")
    endif()
    string(FIND "${properties_${name}}" "SKIP_REGULAR_EXPRESSION;\\[ QZ-ALL-SKIPPED \\]" looked)
    if(looked LESS 0)
      message(SEND_ERROR "${name}: ctest does not look for the skip line: ${properties_${name}}")
    endif()
  elseif(NOT all_skipped LESS 0)
    message(SEND_ERROR "${name}: \"[ QZ-ALL-SKIPPED ]\" in:\n${output}")
  endif()
endfunction()

expect_batch(EndsTheProcess FALSE
  "[ QZ-BATCH ] failed: EndsTheProcess.BFailsAfterIt"
  "[ QZ-BATCH ] did not finish: EndsTheProcess.AWithStatusZero ended the process with status 0"
  "[ QZ-BATCH ] EndsTheProcess: 1 of 2 run: 0 passed, 0 skipped, 1 failed, 1 did not finish, 0 not run")
expect_batch(Crashes FALSE
  "[ QZ-BATCH ] failed: Crashes.BFailsAfterIt"
  "[ QZ-BATCH ] did not finish: Crashes.AByASignal ended the process with status"
  "[ QZ-BATCH ] Crashes: 1 of 2 run: 0 passed, 0 skipped, 1 failed, 1 did not finish, 0 not run")
expect_batch(Skips FALSE
  "the failure after a skip"
  "[ QZ-BATCH ] skipped: Skips.ASkips"
  "[ QZ-BATCH ] failed: Skips.BFailsAfterIt"
  "[ QZ-BATCH ] Skips: 2 of 2 run: 0 passed, 1 skipped, 1 failed, 0 did not finish, 0 not run")
# The hang costs its own limit: the tests after it run in a new process, as after a crash.
set(BATCH_LIMIT 2)
expect_batch(Hangs FALSE
  "[ QZ-BATCH ] Hangs.AWaitsForEver hung past the limit of 2 s a test has; the rest of the batch runs in a new process"
  "[ QZ-BATCH ] failed: Hangs.BFailsAfterIt"
  "[ QZ-BATCH ] did not finish: Hangs.AWaitsForEver hung past the limit of 2 s a test has"
  "[ QZ-BATCH ] Hangs: 2 of 3 run: 1 passed, 0 skipped, 1 failed, 1 did not finish, 0 not run")
# A program that does not end itself in time is ended by the batch's budget.
set(BATCH_LIMIT 300)
set(BATCH_BUDGET 3)
expect_batch(Hangs FALSE
  "[ QZ-BATCH ] did not finish: Hangs.AWaitsForEver timed out after the batch's 3 s"
  "[ QZ-BATCH ] not run: Hangs.BFailsAfterIt"
  "[ QZ-BATCH ] not run: Hangs.CPassesAfterIt"
  "[ QZ-BATCH ] Hangs: 0 of 3 run: 0 passed, 0 skipped, 0 failed, 1 did not finish, 2 not run")
# A hang that blocks every signal it may (the per-test alarm of old among them), with a child in a
# session of its own, costs its limit all the same: the guard ends both from outside.
set(BATCH_LIMIT 2)
set(BATCH_BUDGET 120)
set(ENV{QZ_PROBE_PIDS} "${WORK}/pids-limit")
expect_batch(HangsDeaf FALSE
  "[ QZ-BATCH ] HangsDeaf.AWaitsForEverWithItsSignalsBlocked hung past the limit of 2 s a test has; the rest of the batch runs in a new process"
  "[ QZ-BATCH ] failed: HangsDeaf.BFailsAfterIt"
  "[ QZ-BATCH ] did not finish: HangsDeaf.AWaitsForEverWithItsSignalsBlocked hung past the limit of 2 s a test has"
  "[ QZ-BATCH ] HangsDeaf: 2 of 3 run: 1 passed, 0 skipped, 1 failed, 1 did not finish, 0 not run")
unset(ENV{QZ_PROBE_PIDS})
unset(BATCH_LIMIT)
unset(BATCH_BUDGET)

# Wants every process listed in the file (one id a line, two at least) ended.
function(expect_ended pids what)
  file(STRINGS "${pids}" ids)
  list(LENGTH ids count)
  if(count LESS 2)
    message(SEND_ERROR "${what}: the deaf hang noted ${count} of its two processes")
  endif()
  foreach(id IN LISTS ids)
    set(state "")
    if(EXISTS "/proc/${id}/stat")
      file(READ "/proc/${id}/stat" stat)
      string(REGEX REPLACE "^.*\\) ([A-Za-z]) .*$" "\\1" state "${stat}")
    endif()
    if(state AND NOT state STREQUAL "Z")
      message(SEND_ERROR "${what}: the hang's process ${id} still runs (state ${state})")
      execute_process(COMMAND kill -KILL ${id})
    endif()
  endforeach()
endfunction()
expect_ended("${WORK}/pids-limit" "HangsDeaf past its limit")

# A batch stopped while its deaf hang waits (the limit a test has is far off): by SIGINT to its
# whole process group, as Ctrl-C in a terminal sends it, or by SIGTERM to the command ctest started
# (the guard) alone. The batch runs in a process group of its own, as a terminal's command does;
# once the hang has noted both its processes it gets the signal. Nothing of it may stay: no temp
# folder, no process.
file(WRITE "${WORK}/stop.sh" [=[
signal=$1 whom=$2 pids=$3
shift 3
setsid "$@" > "$pids.out" 2>&1 &
guard=$!
looks=0
until { [ -f "$pids" ] && [ "$(wc -l < "$pids")" -ge 2 ]; } || [ $looks -ge 600 ]; do
  sleep 0.1
  looks=$((looks + 1))
done
if [ "$whom" = group ]; then
  kill -s "$signal" -- "-$guard"
else
  kill -s "$signal" "$guard"
fi
wait "$guard"
echo "ended with $?"
]=])
function(expect_stopped name signal whom ended)
  set(pids "${WORK}/pids-${whom}")
  file(REMOVE "${pids}")
  set(ENV{QZ_PROBE_PIDS} "${pids}")
  execute_process(COMMAND sh "${WORK}/stop.sh" ${signal} ${whom} "${pids}" ${command_${name}}
    WORKING_DIRECTORY "${WORK}" TIMEOUT 200 OUTPUT_VARIABLE output ERROR_VARIABLE output)
  unset(ENV{QZ_PROBE_PIDS})
  # The shell may say how the job ended before the script's own last line.
  string(STRIP "${output}" output)
  string(REGEX MATCH "[^\n]*$" last "${output}")
  if(NOT last STREQUAL "ended with ${ended}")
    file(READ "${pids}.out" batch)
    message(SEND_ERROR "${name} stopped by ${signal} to its ${whom}: \"${output}\", not \"ended with ${ended}\":\n${batch}")
  endif()
  file(GLOB left LIST_DIRECTORIES true RELATIVE "${WORK}/tmp" "${WORK}/tmp/*")
  if(left)
    message(SEND_ERROR "${name} stopped by ${signal} to its ${whom} left \"${left}\" in its temp folder")
    file(REMOVE_RECURSE ${WORK}/tmp)
    file(MAKE_DIRECTORY ${WORK}/tmp)
  endif()
  expect_ended("${pids}" "${name} stopped by ${signal} to its ${whom}")
endfunction()
expect_stopped(HangsDeaf INT group 130)
expect_stopped(HangsDeaf TERM guard 143)

expect_batch(EndsBeforeItsTests FALSE
  "[ QZ-BATCH ] not run: EndsBeforeItsTests.ANeverRuns"
  "[ QZ-BATCH ] not run: EndsBeforeItsTests.BNeverRuns"
  "[ QZ-BATCH ] EndsBeforeItsTests: 0 of 2 run: 0 passed, 0 skipped, 0 failed, 0 did not finish, 2 not run")
expect_batch(PassesAndSkips TRUE
  "[ QZ-BATCH ] PassesAndSkips: 2 of 2 run: 1 passed, 1 skipped, 0 failed, 0 did not finish, 0 not run")
expect_batch(AllSkip TRUE
  "[ QZ-BATCH ] skipped: AllSkip.BSkips"
  "[ QZ-BATCH ] AllSkip: 2 of 2 run: 0 passed, 2 skipped, 0 failed, 0 did not finish, 0 not run")
expect_batch(LeavesAFolder FALSE
  "[ QZ-BATCH ] left in the temp folder by a process that ended cleanly: qzprobe-left"
  "[ QZ-BATCH ] LeavesAFolder: 2 of 2 run: 2 passed, 0 skipped, 0 failed, 0 did not finish, 0 not run")
expect_batch(DeathTestChild TRUE
  "[ QZ-BATCH ] DeathTestChild: 1 of 1 run: 1 passed, 0 skipped, 0 failed, 0 did not finish, 0 not run")

# Every batch removed its temp folder, with what the processes that ended early left in it.
file(GLOB left LIST_DIRECTORIES true RELATIVE "${WORK}/tmp" "${WORK}/tmp/*")
if(left)
  message(SEND_ERROR "the batches left \"${left}\" in their temp folder")
endif()

# The run's summary gathers every batch's skips.
file(STRINGS "${QZ_SKIP_LOG}" skips)
list(SORT skips)
set(expected_skips AllSkip.ASkips AllSkip.BSkips PassesAndSkips.BSkips Skips.ASkips)
if(NOT skips STREQUAL expected_skips)
  message(SEND_ERROR "the skipped tests gathered are \"${skips}\", not \"${expected_skips}\"")
endif()
