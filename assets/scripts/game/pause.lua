-- The pause dialog, opened by the game when the program window loses or regains the focus
-- while a screen allows it, and by Escape in a level. While it is up it forbids a second one
-- (the focus coming back must not stack another); "Continue" (Enter or Escape too) closes it
-- and allows it again. In a level (while the level window's "SendGameMessage" exists) it also
-- offers to play the level again or to leave for the main menu.
SetCanShowPanelPause( false )

local inLevel = SendGameMessage ~= nil
local kLeaving = { restart = 'restart_level', menu = 'main_menu' }
local panel = inLevel and { w = 480, h = 360, image = 'surfaces/level_panel' }
  or { w = 400, h = 280, image = 'surfaces/pause_panel' }

local function PanelButton( name, y, extra )
  extra.x, extra.y, extra.close = kCenter, y, true
  return LabelledButton( name, extra )
end

local window = {
  name = 'pause',
  x = ( 1024 - panel.w ) / 2, y = ( 768 - panel.h ) / 2, w = panel.w, h = panel.h,
  SetStyle( TextStyle ),
  Bitmap { name = 'panel', x = 0, y = 0, w = panel.w, h = panel.h, image = panel.image },
  SetStyle( inLevel and PanelTitleStyle or TitleStyle ),
  Text { name = 'title', x = kCenter, y = inLevel and 30 or 40, w = 360, h = 80 },
  SetStyle( TextStyle ),
  SetStyle( MenuButtonStyle ),
  PanelButton( 'continue', inLevel and 130 or 180, { default = true, cancel = true } ),
}
if inLevel then
  for i, name in ipairs( { 'restart', 'menu' } ) do
    table.insert( window, PanelButton( name, 130 + i * 70,
      { command = function() SendGameMessage( kLeaving[name] ) end } ) )
  end
end
MakeDialog { Window( window ) }
SetLabel( 'title', GetStringXML( 'pause_title' ) )
SetLabel( 'continue', GetStringXML( 'pause_continue' ) )
if inLevel then
  SetLabel( 'restart', GetStringXML( 'level_restart' ) )
  SetLabel( 'menu', GetStringXML( 'level_menu' ) )
end

-- The close is recorded where DoModal's wait looks for it.
while true do
  local m = WaitForMessage()
  if m ~= nil and m.type == kModalClosed then
    if m.name ~= nil then gClosedWindows[m.name] = true end
    break
  end
end
SetCanShowPanelPause( true )
