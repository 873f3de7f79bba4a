-- The level's screen: the level window, which shows the current level as soon as it is built,
-- and the switch that turns the tutorial hints off for the player (the window shows it only while
-- hints are queued or shown; the level's hints stop at the next frame).
MakeDialog {
  GameWindow {
    name = 'thegame', x = 0, y = 0, w = 1024, h = 768,
    SetStyle( MenuButtonStyle ),
    -- In the top left corner, over the sea: it covers nothing of the bar while a hint waits.
    Button {
      name = 'tutorials_off', x = 8, y = 8, graphics = ButtonGraphics( 'tutorials_off' ),
      command = function() ToggleTutorials() end,
      Text { name = 'label', x = 0, y = 0, w = 200, h = 56 },
    },
  }
}
SetLabel( 'tutorials_off', GetStringXML( 'level_tutorials_off' ) )
