-- The level's start panel, opened by the level window once its fade-in ends: Play closes it and
-- starts the level.
dofile( 'scripts/game/level_panel.lua' )( 'level_start_title', { 'play' } )
