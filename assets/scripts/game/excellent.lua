-- The result panel of a level played to the expert value with every task done: the money
-- earned and the piasters won.
dofile( 'scripts/game/level_panel.lua' )( 'PanelExcellent', 'level_excellent_title',
  { 'earned_value', 'piasters_value' }, { 'next', 'restart', 'menu' } )
