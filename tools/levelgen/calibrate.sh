#!/bin/sh
# The bot's money on each level's seeds, recorded in tools/levelgen/bot.txt for levelgen's goal
# and expert values, and the curve page docs/curve.md written from it. Run from the source
# folder after a change to the level table, to levelgen or to what it reads of the game's
# configuration (the walk points, the stations' times): the bot plays the levels as the default
# build makes them, on JOBS processes at once (4 unless given).
set -e
jobs=${JOBS:-4}
# LevelBotTest's kSeeds: the seeds a level plays when levels are named.
seeds=5
work=$(mktemp -d)
# The bot plays with the values good play gives (the money does not hang on them), so that a
# record levelgen no longer takes does not stop the build; a run that fails keeps the old record.
cp tools/levelgen/bot.txt "$work/old.txt"
trap '[ -f "$work/done" ] || cp "$work/old.txt" tools/levelgen/bot.txt; rm -rf "$work"' EXIT
echo "# No record: calibrate.sh is playing." > tools/levelgen/bot.txt
cmake --build --preset default --target game_tests levelgen
shard=0
while [ "$shard" -lt "$jobs" ]; do
  QZ_BOT_LEVELS=all QZ_BOT_RECORD="$work/record$shard" GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard \
    build/default/tests/game_tests --gtest_filter='Levels/LevelBotTest.PromptPlay*' > "$work/log$shard" 2>&1 &
  shard=$((shard + 1))
done
# The tests fail on values the record has not set yet: their money counts all the same.
wait || true
{
  echo "# What the test bot earned: <level> <seed> <money> a line. Written by calibrate.sh."
  cat "$work"/record* | sort -n -k1,1 -k2,2
} > tools/levelgen/bot.txt
[ "$(grep -vc '^#' tools/levelgen/bot.txt)" -eq $((60 * seeds)) ] || { echo "calibrate.sh: not every level and seed played" >&2; cat "$work"/log*; exit 1; }
build/default/tools/levelgen/levelgen curve tools/levelgen/levels.txt assets/config tools/levelgen/bot.txt > docs/curve.md
touch "$work/done"
cmake --build --preset default --target game_tests
echo "calibrate.sh: tools/levelgen/bot.txt and docs/curve.md written"
