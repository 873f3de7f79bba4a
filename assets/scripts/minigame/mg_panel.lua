-- The mini-game's plain panels (start, finish, pause): a titled panel over the screen's centre
-- with a column of buttons, each closing the dialog and sending the mini-game window its message
-- (a button without one only closes). Answers the function the panel scripts call with the
-- panel's name, its title label and the buttons as { name, label, message, look }.
local kPanel = { w = 480, h = 360 }
local kButtonTop, kButtonStep = 110, 70

return function( name, title, buttons )
  local window = {
    name = name,
    x = ( 1024 - kPanel.w ) / 2, y = ( 768 - kPanel.h ) / 2, w = kPanel.w, h = kPanel.h,
    Bitmap { name = 'panel', x = 0, y = 0, w = kPanel.w, h = kPanel.h, image = 'surfaces/level_panel' },
    SetStyle( PanelTitleStyle ),
    Text { name = 'title', x = kCenter, y = 24, w = 420, h = 70 },
    SetStyle( MenuButtonStyle ),
  }
  for i, button in ipairs( buttons ) do
    local message = button[3]
    table.insert( window, LabelledButton( button[1], {
      look = button[4], x = kCenter, y = kButtonTop + ( i - 1 ) * kButtonStep, close = true,
      default = i == 1, cancel = message == nil,
      command = message and function() SendMiniGameMessage( message ) end or nil,
    } ) )
  end
  MakeDialog { Window( window ) }
  SetLabel( 'title', GetStringXML( title ) )
  for _, button in ipairs( buttons ) do
    SetLabel( button[1], GetStringXML( button[2] ) )
  end
end
