-- The level's start panel, opened by the level window once its fade-in ends: the level's title,
-- goal, expert value and tasks; Play closes it and starts the level.
dofile( 'scripts/game/level_panel.lua' )( 'PanelStart', nil, { 'goal_value', 'expert_value' }, { 'play' } )
