-- The credits of the main menu: who made what, over a panel, and a button back to the menu.

local kWidth, kHeight = 600, 600
local kLines = { 'credits_game', 'credits_code', 'credits_art', 'credits_sound', 'credits_thanks' }

local window = {
  name = 'credits',
  x = ( 1024 - kWidth ) / 2, y = ( 768 - kHeight ) / 2, w = kWidth, h = kHeight,
  SetStyle( TextStyle ),
  Bitmap { name = 'panel', x = 0, y = 0, w = kWidth, h = kHeight, image = 'surfaces/credits_panel' },
  SetStyle( PanelTitleStyle ),
  Text { name = 'title', x = kCenter, y = 20, w = 520, h = 60 },
  SetStyle( CreditsStyle ),
}
for i, label in ipairs( kLines ) do
  table.insert( window, Text { name = label, x = kCenter, y = 100 + ( i - 1 ) * 70, w = 520, h = 60 } )
end
table.insert( window, SetStyle( MenuButtonStyle ) )
table.insert( window, LabelledButton( 'ok', {
  x = kCenter, y = 510, look = 'continue', default = true, cancel = true, close = true,
} ) )
MakeDialog { CreditsWindow( window ) }

SetLabel( 'title', GetStringXML( 'credits_title' ) )
for _, label in ipairs( kLines ) do
  SetLabel( label, GetStringXML( label ) )
end
SetLabel( 'ok', GetStringXML( 'dialog_ok' ) )
