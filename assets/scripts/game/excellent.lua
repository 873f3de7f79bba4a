-- The result panel of a level played to the expert value with every task done.
dofile( 'scripts/game/level_panel.lua' )( 'level_excellent_title', { 'next', 'restart', 'menu' } )
