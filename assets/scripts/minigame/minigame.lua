-- The mini-game's screen: the mini-game window, which shows the current mini-game level as soon
-- as it is built, and the switch that turns the tutorial hints off for the player (the window
-- shows it only while hints are queued or shown).
MakeDialog {
  MiniGameWindow {
    name = 'minigame', x = 0, y = 0, w = 1024, h = 768,
    SetStyle( MenuButtonStyle ),
    Button {
      name = 'tutorials_off', x = 804, y = 692, graphics = ButtonGraphics( 'tutorials_off' ),
      command = function() ToggleTutorials() end,
      Text { name = 'label', x = 0, y = 0, w = 200, h = 56 },
    },
  }
}
SetLabel( 'tutorials_off', GetStringXML( 'level_tutorials_off' ) )
