-- The sample tree's dialog, opened by mainloop.lua: OK takes Enter, Cancel takes Escape, and
-- either closes it. It shows a picture and a volume slider; the text and the buttons draw nothing
-- of their own yet, so while the dialog is open DrawOverlay (called by the game's backdrop,
-- under the dialog) fills the panel and their rectangles.
local panel = { x = 40, y = 500, w = 400, h = 220 }

Window {
  name = 'sampledialog', x = panel.x, y = panel.y, w = panel.w, h = panel.h,
  Text { name = 'title', x = 20, y = 20, w = 360, h = 30 },
  Button { name = 'ok', x = 60, y = 150, w = 120, h = 40, default = true, close = true },
  Button { name = 'cancel', x = 220, y = 150, w = 120, h = 40, cancel = true, close = true },
  Bitmap { name = 'picture', image = 'dialog/picture.png', x = 20, y = 60 },
  Slider { name = 'volume', x = 140, y = 70, w = 240, h = 28, value = 0.5,
           railtop = 'dialog/rail_top.png', railmid = 'dialog/rail_mid.png', railbot = 'dialog/rail_bot.png',
           sliderimage = 'dialog/thumb.png', sliderrollimage = 'dialog/thumb_roll.png' },
}()
SetLabel( 'title', 'welcome' )

local function Fill( x, y, w, h, colour )
  FillRect( { panel.x + x, panel.y + y, panel.x + x + w, panel.y + y + h }, colour )
end

function DrawOverlay()
  Fill( 0, 0, panel.w, panel.h, Color( 240, 228, 196 ) )
  Fill( 20, 20, 360, 30, Color( 200, 188, 160 ) )
  Fill( 60, 150, 120, 40, Color( 64, 144, 72 ) )
  Fill( 220, 150, 120, 40, Color( 168, 64, 56 ) )
end

-- The slider's messages, as "type:name" in the order they came. The dialog's own close is
-- recorded where DoModal's wait looks for it.
gSampleDialogHeard = {}
local slider = { [kSliderValChanged] = true, [kSliderMouseUp] = true, [kSliderPageUp] = true,
                 [kSliderPageDown] = true }
while true do
  local m = WaitForMessage()
  if m ~= nil then
    if slider[m.type] then
      table.insert( gSampleDialogHeard, m.type .. ':' .. tostring( m.name ) )
    elseif m.type == kModalClosed then
      if m.name ~= nil then gClosedWindows[m.name] = true end
      break
    end
  end
end
