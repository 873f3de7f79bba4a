-- The result panel of a level whose goal was reached.
dofile( 'scripts/game/level_panel.lua' )( 'level_normal_title', { 'next', 'restart', 'menu' } )
