-- The mini-game level's start panel, opened by the mini-game window once its fade-in ends: the
-- level's title, the goal fruit and its juice, the fruits a glass takes and what a glass pays
-- (the panel window fills them in); Play closes it and starts the level's play.
dofile( 'scripts/minigame/mg_panel.lua' )( 'mg_start', nil,
  { { 'play', 'level_play', 'gameplay' } }, {
    type = 'MiniGameStart', h = 420, image = 'surfaces/mg_start_panel', buttonTop = 320,
    labels = { goal_label = 'mg_start_goal', reward_label = 'mg_start_reward' },
    children = {
      SetStyle( TextStyle ),
      Text { name = 'goal_label', x = 40, y = 100, w = 200, h = 36 },
      Bitmap { name = 'image_fruit', x = 250, y = 92, w = 48, h = 48 },
      Bitmap { name = 'image_juice', x = 320, y = 84, w = 48, h = 64 },
      Text { name = 'goal_value', x = 40, y = 160, w = 400, h = 36 },
      Text { name = 'reward_label', x = 40, y = 230, w = 200, h = 36 },
      Bitmap { name = 'image_result', x = 250, y = 216, w = 48, h = 64 },
      Text { name = 'result_cost', x = 310, y = 230, w = 40, h = 36 },
      Bitmap { name = 'image_cost', x = 350, y = 232, w = 32, h = 32, image = 'minigame/objects/piaster' },
    },
  } )
