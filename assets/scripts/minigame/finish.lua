-- The mini-game level's finish panel, opened once the level is over: the next mini-game level,
-- the same one again, or back to the main game.
dofile( 'scripts/minigame/mg_panel.lua' )( 'mg_finish', 'mg_finish_title', {
  { 'next', 'mg_next', 'next_level' },
  { 'replay', 'mg_replay', 'restart_level', 'restart' },
  { 'main_game', 'mg_main_game', 'main_game', 'menu' },
} )
