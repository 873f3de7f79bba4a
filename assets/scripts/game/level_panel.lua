-- The level's plain panels (until the ones with the goal, score and tasks come): a title and a
-- column of buttons, each closing the panel and sending the level window its message. Answers
-- the function the start and result scripts call with the title's label and the buttons.
local kMessages = {
  play = 'gameplay', next = 'next_level_store', restart = 'restart_level', menu = 'main_menu',
}

return function( title, buttons )
  local panel = { w = 480, h = 360 }
  local window = {
    name = buttons[1] == 'play' and 'start' or 'result',
    x = ( 1024 - panel.w ) / 2, y = ( 768 - panel.h ) / 2, w = panel.w, h = panel.h,
    Bitmap { name = 'panel', x = 0, y = 0, w = panel.w, h = panel.h, image = 'surfaces/level_panel' },
    SetStyle( PanelTitleStyle ),
    Text { name = 'title', x = kCenter, y = 30, w = 440, h = 80 },
    SetStyle( MenuButtonStyle ),
  }
  local top = 130 + ( 3 - #buttons ) * 35
  for i, name in ipairs( buttons ) do
    table.insert( window, Button {
      name = name, x = kCenter, y = top + ( i - 1 ) * 70, graphics = ButtonGraphics( name ),
      default = i == 1, close = true,
      command = function() SendGameMessage( kMessages[name] ) end,
      Text { name = 'label', x = 0, y = 0, w = 200, h = 56 },
    } )
  end
  MakeDialog { Window( window ) }
  SetLabel( 'title', GetStringXML( title ) )
  for _, name in ipairs( buttons ) do
    SetLabel( name, GetStringXML( 'level_' .. name ) )
  end
end
