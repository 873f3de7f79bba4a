-- The warning the main menu shows once a run when the display offers no mode of at least 1024
-- by 768 pixels: the game then plays in a window or scaled down.

local kWidth, kHeight = 400, 280

MakeDialog {
  Window {
    name = 'resolutionfail',
    x = ( 1024 - kWidth ) / 2, y = ( 768 - kHeight ) / 2, w = kWidth, h = kHeight,
    SetStyle( TextStyle ),
    Bitmap { name = 'panel', x = 0, y = 0, w = kWidth, h = kHeight, image = 'surfaces/pause_panel' },
    SetStyle( PanelTitleStyle ),
    Text { name = 'title', x = kCenter, y = 20, w = 360, h = 60 },
    SetStyle( HintStyle ),
    Text { name = 'text', x = kCenter, y = 80, w = 360, h = 100 },
    SetStyle( MenuButtonStyle ),
    LabelledButton( 'ok', {
      x = kCenter, y = 196, look = 'continue', default = true, cancel = true, close = true,
    } ),
  },
}

SetLabel( 'title', GetStringXML( 'resolution_title' ) )
SetLabel( 'text', GetStringXML( 'resolution_text' ) )
SetLabel( 'ok', GetStringXML( 'dialog_ok' ) )
