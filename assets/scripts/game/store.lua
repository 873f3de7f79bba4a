-- The store between levels: the window draws the world's scenery, the bar with its price tags and
-- the money panel itself; here are Start (the level; held while a hint holds the store), the
-- antiquary (the collections, from level 5 on) with its glow behind it, and the switch that turns
-- the tutorial hints off.
MakeDialog {
  StoreWindow {
    name = 'storewindow', x = 0, y = 0, w = 1024, h = 768,
    Bitmap { name = 'btn_antiquary_effects', x = 14, y = 14, w = 172, h = 132, image = 'game/store/antiquary_glow' },
    SetStyle( MenuButtonStyle ),
    Button {
      name = 'btn_antiquary', x = 30, y = 30, w = 140, h = 100, graphics = ButtonGraphics( 'antiquary' ),
      command = function() ButtonAntiquaryClick() end,
    },
    LabelledButton( 'btn_start', { x = 804, y = 132, look = 'store_start', command = function() ButtonStartClick() end } ),
    LabelledButton( 'tutorials_off', { x = 804, y = 196, command = function() ToggleTutorials() end } ),
  }
}
SetLabel( 'btn_start', GetStringXML( 'store_start' ) )
SetLabel( 'tutorials_off', GetStringXML( 'level_tutorials_off' ) )
