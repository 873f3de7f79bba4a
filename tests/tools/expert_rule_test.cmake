# levelgen sets a level's expert value from the bot's worst seed, never from fewer than five, and
# holds a value given in the table to the same room: each case changes the bot's record in a
# scratch copy. Run by ctest with LEVELGEN, SOURCE and WORK set.
set(table ${SOURCE}/tools/levelgen/levels.txt)
set(config ${SOURCE}/assets/config)
file(MAKE_DIRECTORY ${WORK})
file(READ ${SOURCE}/tools/levelgen/bot.txt record)

# The record with the level's lines replaced by one line per money given, seeds N, N+1000, ...
function(record_with out level)
  string(REGEX REPLACE "\n${level} [0-9]+ [0-9]+" "" text "${record}")
  set(seed ${level})
  foreach(money IN LISTS ARGN)
    string(APPEND text "${level} ${seed} ${money}\n")
    math(EXPR seed "${seed} + 1000")
  endforeach()
  file(WRITE ${out} "${text}")
endfunction()

# Runs levelgen curve on the record and wants it to fail naming `expected`.
function(expect_refused name bot expected)
  execute_process(COMMAND ${LEVELGEN} curve ${table} ${config} ${bot}
    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  if(result EQUAL 0)
    message(SEND_ERROR "${name}: levelgen took the record")
  elseif(NOT errors MATCHES "${expected}")
    message(SEND_ERROR "${name}: levelgen did not name \"${expected}\":\n${errors}")
  endif()
endfunction()

# One unlucky draw among good ones: the value asks the unlucky draw's money over 1.1, not the
# middle's (647 / 1.1 would be 580, which the bot missed on that draw by a fifth).
foreach(worst_at 0 2 4)
  set(money 647 647 647 647)
  list(INSERT money ${worst_at} 457)
  record_with(${WORK}/unlucky.txt 35 ${money})
  execute_process(COMMAND ${LEVELGEN} curve ${table} ${config} ${WORK}/unlucky.txt
    RESULT_VARIABLE result OUTPUT_VARIABLE page ERROR_VARIABLE errors)
  # The expert value is the row's twelfth cell.
  if(NOT result EQUAL 0 OR NOT page MATCHES "\n(\\| 35 \\|[^|\n]*\\|[^|\n]*\\|[^|\n]*\\|[^|\n]*\\|[^|\n]*\\|[^|\n]*\\|[^|\n]*\\|[^|\n]*\\|[^|\n]*\\|[^|\n]*\\| ([0-9]+) \\|[^\n]*)")
    message(SEND_ERROR "the unlucky draw ${worst_at}: no level 35 row (${result}):\n${errors}")
  else()
    set(row "${CMAKE_MATCH_1}")
    set(expert "${CMAKE_MATCH_2}")
    if(NOT expert EQUAL 410)
      message(SEND_ERROR "the unlucky draw ${worst_at}: level 35's expert value is ${expert}, not 410:\n${row}")
    endif()
  endif()
endforeach()

# Too few draws to say what an unlucky one earns.
record_with(${WORK}/few.txt 7 255 255 255)
expect_refused("three seeds" ${WORK}/few.txt "level 7 played on 3 of the 5 seeds")
record_with(${WORK}/one.txt 60 644)
expect_refused("one seed" ${WORK}/one.txt "level 60 played on 1 of the 5 seeds")

# Level 1's given expert value, 340: the worst draw must earn 10 % more, and at most 25 % more.
record_with(${WORK}/short.txt 1 410 410 370 410 410)
expect_refused("a given value the worst draw reaches without room" ${WORK}/short.txt "level 1: .*worst 370")
record_with(${WORK}/over.txt 1 430 430 430 430 430)
expect_refused("a given value far under the worst draw" ${WORK}/over.txt "level 1: .*worst 430")
