-- The result panel of a level whose time ran out before the goal.
dofile( 'scripts/game/level_panel.lua' )( 'level_fail_title', { 'restart', 'menu' } )
