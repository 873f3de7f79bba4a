-- The pause dialog, opened by the game when the program window loses or regains the focus
-- while a screen allows it. While it is up it forbids a second one (the focus coming back
-- must not stack another); "Continue" (Enter or Escape too) closes it and allows it again.
SetCanShowPanelPause( false )

local panel = { w = 400, h = 280 }

MakeDialog {
  Window {
    name = 'pause',
    x = ( 1024 - panel.w ) / 2, y = ( 768 - panel.h ) / 2, w = panel.w, h = panel.h,
    SetStyle( TextStyle ),
    Bitmap { name = 'panel', x = 0, y = 0, w = panel.w, h = panel.h, image = 'surfaces/pause_panel' },
    SetStyle( TitleStyle ),
    Text { name = 'title', x = kCenter, y = 40, w = 360, h = 80 },
    SetStyle( TextStyle ),
    SetStyle( MenuButtonStyle ),
    Button {
      name = 'continue', x = kCenter, y = 180, graphics = ButtonGraphics( 'continue' ),
      default = true, cancel = true, close = true,
      Text { name = 'label', x = 0, y = 0, w = 200, h = 56 },
    },
  }
}
SetLabel( 'title', GetStringXML( 'pause_title' ) )
SetLabel( 'continue', GetStringXML( 'pause_continue' ) )

-- The close is recorded where DoModal's wait looks for it.
while true do
  local m = WaitForMessage()
  if m ~= nil and m.type == kModalClosed then
    if m.name ~= nil then gClosedWindows[m.name] = true end
    break
  end
end
SetCanShowPanelPause( true )
