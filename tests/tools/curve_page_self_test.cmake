# The curve page's check fails naming the row for each kind of staleness: a changed level table,
# a changed bot record, a page row edited, lost or added. Run by ctest with LEVELGEN, SOURCE and
# WORK set.
set(table ${SOURCE}/tools/levelgen/levels.txt)
set(bot ${SOURCE}/tools/levelgen/bot.txt)
set(config ${SOURCE}/assets/config)
set(page ${SOURCE}/docs/curve.md)
file(MAKE_DIRECTORY ${WORK})

# Runs the check on (table, bot record, page) and wants it to fail naming `expected`.
function(expect_stale name table bot page expected)
  execute_process(COMMAND ${LEVELGEN} check-curve ${table} ${config} ${bot} ${page}
    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  if(result EQUAL 0)
    message(SEND_ERROR "${name}: the check passed")
  elseif(NOT errors MATCHES "${expected}")
    message(SEND_ERROR "${name}: the check did not name \"${expected}\":\n${errors}")
  endif()
endfunction()

file(READ ${table} text)
string(REPLACE "level 1 time=120 goal=200" "level 1 time=120 goal=210" changed "${text}")
if(changed STREQUAL text)
  # The table's level 1 no longer reads so: change its first "goal=" instead.
  string(REGEX REPLACE "goal=([0-9]+)" "goal=1\\1" changed "${text}")
endif()
file(WRITE ${WORK}/levels.txt "${changed}")
expect_stale("a goal changed in the table" ${WORK}/levels.txt ${bot} ${page} "level 1's row is stale")

file(READ ${bot} text)
string(REGEX REPLACE "\n21 1021 [0-9]+" "\n21 1021 400" changed "${text}")
file(WRITE ${WORK}/bot.txt "${changed}")
expect_stale("the bot's money changed" ${table} ${WORK}/bot.txt ${page} "level 21's row is stale")

file(READ ${page} text)
string(REGEX REPLACE "\n\\| 7 \\| [^\n]*" "\n| 7 | edited |" changed "${text}")
file(WRITE ${WORK}/edited.md "${changed}")
expect_stale("a row edited" ${table} ${bot} ${WORK}/edited.md "level 7's row is stale")
string(REGEX REPLACE "\n\\| 2 \\| [0-9.]+ \\|" "\n| 2 | 1.0 |" changed "${text}")
file(WRITE ${WORK}/world.md "${changed}")
expect_stale("a world's row edited" ${table} ${bot} ${WORK}/world.md "world 2's row is stale")
string(REGEX REPLACE "\n\\| 60 \\| [^\n]*" "" changed "${text}")
file(WRITE ${WORK}/lost.md "${changed}")
expect_stale("a row lost" ${table} ${bot} ${WORK}/lost.md "level 60's row is stale")
file(WRITE ${WORK}/added.md "${text}| 61 | more |\n")
expect_stale("a row added" ${table} ${bot} ${WORK}/added.md "61's row is more than levelgen writes")
