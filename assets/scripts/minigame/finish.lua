-- The mini-game level's finish panel, opened once the level is over: the score and piasters
-- earned, and either the news of a new best score or the best score so far with the piasters it
-- paid (the panel window fills them in and hides what does not apply); then the next mini-game level, the same one
-- again, or back to the main game.
dofile( 'scripts/minigame/mg_panel.lua' )( 'mg_finish', nil, {
  { 'next', 'mg_next', 'next_level' },
  { 'replay', 'mg_replay', 'restart_level', 'restart' },
  { 'main_game', 'mg_main_game', 'main_game', 'menu' },
}, {
  type = 'MiniGameFinish', h = 600, image = 'surfaces/mg_finish_panel', buttonTop = 360,
  labels = {
    earned_label = 'mg_finish_earned', text_new_highscore = 'mg_new_highscore',
    text_replay = 'mg_replay_hint', text_highscore = 'mg_highscore', highscore_earned_label = 'mg_highscore_earned',
  },
  children = {
    SetStyle( TextStyle ),
    Bitmap { name = 'image_juice', x = 40, y = 92, w = 48, h = 64 },
    Text { name = 'text_score_value', x = 100, y = 104, w = 300, h = 36 },
    Text { name = 'earned_label', x = 100, y = 150, w = 220, h = 36 },
    Text { name = 'text_earned_value', x = 320, y = 150, w = 60, h = 36 },
    Bitmap { name = 'image_earned', x = 380, y = 152, w = 32, h = 32, image = 'minigame/objects/piaster' },
    Text { name = 'text_new_highscore', x = 40, y = 210, w = 400, h = 36 },
    Text { name = 'text_replay', x = 40, y = 250, w = 400, h = 36 },
    Text { name = 'text_highscore', x = 40, y = 210, w = 400, h = 36 },
    Bitmap { name = 'image_juice_highscore', x = 40, y = 250, w = 48, h = 64 },
    Text { name = 'text_highscore_value', x = 100, y = 262, w = 200, h = 36 },
    Text { name = 'highscore_earned_label', x = 100, y = 306, w = 220, h = 36 },
    Text { name = 'text_highscore_earned', x = 320, y = 306, w = 60, h = 36 },
    Bitmap { name = 'image_highscore_earned', x = 380, y = 308, w = 32, h = 32, image = 'minigame/objects/piaster' },
  },
} )
