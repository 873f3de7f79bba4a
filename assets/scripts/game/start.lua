-- The level's start panel, opened by the level window once its fade-in ends (a plain panel
-- until the one with the level's goal and tasks comes): Play closes it and starts the level.
local panel = { w = 480, h = 360 }

MakeDialog {
  Window {
    name = 'start',
    x = ( 1024 - panel.w ) / 2, y = ( 768 - panel.h ) / 2, w = panel.w, h = panel.h,
    Bitmap { name = 'panel', x = 0, y = 0, w = panel.w, h = panel.h, image = 'surfaces/level_panel' },
    SetStyle( TitleStyle ),
    Text { name = 'title', x = kCenter, y = 60, w = 440, h = 80 },
    SetStyle( MenuButtonStyle ),
    Button {
      name = 'play', x = kCenter, y = 220, graphics = ButtonGraphics( 'play' ),
      default = true, close = true,
      command = function() SendGameMessage( 'gameplay' ) end,
      Text { name = 'label', x = 0, y = 0, w = 200, h = 56 },
    },
  }
}
SetLabel( 'title', GetStringXML( 'level_start_title' ) )
SetLabel( 'play', GetStringXML( 'level_play' ) )
