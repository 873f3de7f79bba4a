-- The result panel of a level whose goal was reached: the money earned, the expert value and
-- the piasters won, and which tasks were done.
dofile( 'scripts/game/level_panel.lua' )( 'PanelNormal', 'level_normal_title',
  { 'earned_value', 'expert_value', 'piasters_value' }, { 'next', 'restart', 'menu' } )
