-- The result panel of a level whose time ran out before the goal: the money earned against the
-- goal, the piasters won, and which tasks were done.
dofile( 'scripts/game/level_panel.lua' )( 'PanelFail', 'level_fail_title',
  { 'earned_value', 'goal_value', 'piasters_value' }, { 'restart', 'menu' } )
