# levelgen refuses a level table whose curve breaks its bounds: a clock outside 90 to 360 s, a
# world longer than 80 minutes, a load that does not rise over a world. Each case gives levels
# their own clock in a scratch copy of the table. Run by ctest with LEVELGEN, SOURCE and WORK set.
set(table ${SOURCE}/tools/levelgen/levels.txt)
set(config ${SOURCE}/assets/config)
set(bot ${SOURCE}/tools/levelgen/bot.txt)
file(MAKE_DIRECTORY ${WORK})
file(READ ${table} text)

# The shipped table holds: each case's refusal comes from what it changed.
execute_process(COMMAND ${LEVELGEN} curve ${table} ${config} ${bot}
  RESULT_VARIABLE result OUTPUT_VARIABLE page ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "levelgen refuses the shipped table:\n${errors}")
endif()

# The work and the clock levelgen gives the level: the page row's sixth and seventh cells.
function(work_and_clock level)
  if(NOT page MATCHES "\n\\| ${level} \\|[^|\n]*\\|[^|\n]*\\|[^|\n]*\\|[^|\n]*\\| ([0-9]+) \\| ([0-9]+) \\|")
    message(FATAL_ERROR "no row of level ${level} on the curve page")
  endif()
  set(work ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(clock ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()

# The table with each level of `levels` given the clock of the same place in `clocks`.
function(table_with out levels clocks)
  set(changed "${text}")
  foreach(level clock IN ZIP_LISTS levels clocks)
    string(REGEX REPLACE "\nlevel ${level} (time=[0-9]+ )?" "\nlevel ${level} time=${clock} " changed "${changed}")
  endforeach()
  file(WRITE ${out} "${changed}")
endfunction()

# Runs levelgen on the table and wants it to fail naming `expected`.
function(expect_refused name changed expected)
  execute_process(COMMAND ${LEVELGEN} curve ${changed} ${config} ${bot}
    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  if(result EQUAL 0)
    message(SEND_ERROR "${name}: levelgen took the table")
  elseif(NOT errors MATCHES "${expected}")
    message(SEND_ERROR "${name}: levelgen did not name \"${expected}\":\n${errors}")
  endif()
endfunction()

table_with(${WORK}/long.txt 1 361)
expect_refused("a clock over 360 s" ${WORK}/long.txt "level 1 lasts 361 s, not 90 to 360")
table_with(${WORK}/short.txt 1 89)
expect_refused("a clock under 90 s" ${WORK}/short.txt "level 1 lasts 89 s, not 90 to 360")

# World 2 with every clock a fifth longer: each still within 360 s and the loads in the same
# proportions, but the twenty last more than 80 minutes.
set(levels "")
set(clocks "")
set(seconds 0)
foreach(level RANGE 21 40)
  work_and_clock(${level})
  math(EXPR longer "(${clock} * 12 + 5) / 10")
  math(EXPR seconds "${seconds} + ${longer}")
  list(APPEND levels ${level})
  list(APPEND clocks ${longer})
endforeach()
if(seconds LESS_EQUAL 4800)
  message(FATAL_ERROR "world 2 a fifth longer lasts ${seconds} s: the case no longer breaks the bound")
endif()
table_with(${WORK}/world.txt "${levels}" "${clocks}")
expect_refused("a world over 80 minutes" ${WORK}/world.txt "world 2's levels last [0-9]+ minutes, more than 80")

# The load falling: level 9 given the longest clock.
table_with(${WORK}/fall.txt 9 360)
expect_refused("a load stepping down" ${WORK}/fall.txt "level 9's load [0-9]+ % steps down")

# The load flat over world 3: its first level as levelgen makes it, every later one given the
# clock of half its work as load (at most 360 s), so that no load steps down and the first stays
# the easiest, but the last five ask hardly more than the first five.
set(levels "")
set(clocks "")
foreach(level RANGE 42 60)
  work_and_clock(${level})
  math(EXPR flat "${work} * 2")
  if(flat GREATER 360)
    set(flat 360)
  elseif(flat LESS 90)
    set(flat 90)
  endif()
  list(APPEND levels ${level})
  list(APPEND clocks ${flat})
endforeach()
table_with(${WORK}/flat.txt "${levels}" "${clocks}")
expect_refused("a flat load" ${WORK}/flat.txt "world 3: its last five levels ask no more load than its first five")
