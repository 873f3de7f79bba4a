-- The mini-game's plain panels (start, finish, pause): a titled panel over the screen's centre
-- with a column of buttons, each closing the dialog and sending the mini-game window its message
-- (a button without one only closes). Answers the function the panel scripts call with the
-- panel's name, its title label and the buttons as { name, label, message, look }, and for a
-- panel window an optional layout: its window type (which writes the title), its height and the
-- image of that height, its
-- children between the title and the buttons, and the label of each static text by name.
local kPanel = { w = 480, h = 360 }
local kButtonTop, kButtonStep = 110, 70

return function( name, title, buttons, layout )
  layout = layout or {}
  local h = layout.h or kPanel.h
  local buttonTop = layout.buttonTop or kButtonTop
  local window = {
    name = name,
    x = ( 1024 - kPanel.w ) / 2, y = ( 768 - h ) / 2, w = kPanel.w, h = h,
    Bitmap { name = 'panel', x = 0, y = 0, w = kPanel.w, h = h, image = layout.image or 'surfaces/level_panel' },
    SetStyle( PanelTitleStyle ),
  }
  if layout.type then
    table.insert( window, SetStyle( { parent = PanelTitleStyle, font = { kTitleFont, 44, { 0.1, 0.05, 0, 0.3 } } } ) )
    table.insert( window, Text { name = 'title_shadow', x = kCenter, y = 27, w = 420, h = 70 } )
    table.insert( window, SetStyle( PanelTitleStyle ) )
  end
  table.insert( window, Text { name = 'title', x = kCenter, y = 24, w = 420, h = 70 } )
  for _, child in ipairs( layout.children or {} ) do
    table.insert( window, child )
  end
  table.insert( window, SetStyle( MenuButtonStyle ) )
  for i, button in ipairs( buttons ) do
    local message = button[3]
    table.insert( window, LabelledButton( button[1], {
      look = button[4], x = kCenter, y = buttonTop + ( i - 1 ) * kButtonStep, close = true,
      default = i == 1, cancel = message == nil,
      command = message and function() SendMiniGameMessage( message ) end or nil,
    } ) )
  end
  MakeDialog { ( layout.type and _G[layout.type] or Window )( window ) }
  if title then SetLabel( 'title', GetStringXML( title ) ) end
  for child, label in pairs( layout.labels or {} ) do
    SetLabel( child, GetStringXML( label ) )
  end
  for _, button in ipairs( buttons ) do
    SetLabel( button[1], GetStringXML( button[2] ) )
  end
end
