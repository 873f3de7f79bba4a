-- The mini-game level's start panel, opened by the mini-game window once its fade-in ends; Play
-- closes it and starts the level's play.
dofile( 'scripts/minigame/mg_panel.lua' )( 'mg_start', 'mg_start_title',
  { { 'play', 'level_play', 'gameplay' } } )
