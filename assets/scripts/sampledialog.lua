-- The sample tree's dialog, opened by mainloop.lua: OK takes Enter, Cancel takes Escape, and
-- either closes it. It shows a title, a picture, a volume slider, a name field and, on its right,
-- a cross-sell panel filled from xsell/xsell.xml. Its texts are keys of strings.xml. The buttons
-- have no images of their own, so while the dialog is open DrawOverlay (called by the game's
-- backdrop, under the dialog) fills the panel and their rectangles under their labels.
-- It ends above the test game's caption.
local panel = { x = 40, y = 500, w = 760, h = 196 }
local body = { 'fonts/default.mvec', 18, { 0.2, 0.15, 0.1, 1 } }
local buttonText = { 'fonts/bold.mvec', 18, { 1, 1, 1, 1 } }
local link = { 'fonts/default.mvec', 16, { 0.2, 0.15, 0.1, 1 } }

-- The cross-sell panel's entries: a description with its link, and the hidden button the link
-- presses, which opens the entry's page.
local function Entry( n, y )
  return Text { name = 'descrip' .. n, x = 0, y = y, w = 330, h = 40, font = link },
         Button { name = 'xsellbutton' .. n, x = 0, y = y, w = 1, h = 1, command = function() LaunchGameLink( n ) end }
end

Window {
  name = 'sampledialog', x = panel.x, y = panel.y, w = panel.w, h = panel.h,
  Text { name = 'title', x = 24, y = 20, w = 350, h = 30, flags = 4, label = 'dialog_title',
         font = { 'fonts/bold.mvec', 20, { 0.2, 0.15, 0.1, 1 } } },
  Button { name = 'ok', x = 60, y = 150, w = 120, h = 40, default = true, close = true,
           Text { name = 'label', x = 0, y = 0, w = 120, h = 40, flags = 5, label = 'dialog_ok', font = buttonText } },
  Button { name = 'cancel', x = 220, y = 150, w = 120, h = 40, cancel = true, close = true,
           Text { name = 'label', x = 0, y = 0, w = 120, h = 40, flags = 5, label = 'dialog_cancel', font = buttonText } },
  Bitmap { name = 'picture', image = 'dialog/picture.png', x = 20, y = 60 },
  Slider { name = 'volume', x = 140, y = 70, w = 240, h = 28, value = 0.5,
           railtop = 'dialog/rail_top.png', railmid = 'dialog/rail_mid.png', railbot = 'dialog/rail_bot.png',
           sliderimage = 'dialog/thumb.png', sliderrollimage = 'dialog/thumb_roll.png' },
  Text { name = 'namelabel', x = 140, y = 104, w = 76, h = 28, flags = 4, font = body, label = '#Name' },
  TextEdit { name = 'playername', x = 224, y = 104, w = 156, h = 28, flags = 4, length = 16, font = body },
  XSellWindow { name = 'xsell', x = 420, y = 8, w = 330, h = 180,
    Text { name = 'centertext1', x = 0, y = 0, w = 330, h = 22, flags = 1, font = { 'fonts/bold.mvec', 18, { 0.1, 0.3, 0.5, 1 } } },
    Entry( 1, 26 ), Entry( 2, 68 ), Entry( 3, 110 ),
    Text { name = 'centertext2', x = 0, y = 156, w = 330, h = 22, flags = 1, font = link },
  },
}()
SetupXSell()

local function Fill( x, y, w, h, colour )
  FillRect( { panel.x + x, panel.y + y, panel.x + x + w, panel.y + y + h }, colour )
end

function DrawOverlay()
  Fill( 0, 0, panel.w, panel.h, Color( 240, 228, 196 ) )
  Fill( 20, 20, 360, 30, Color( 200, 188, 160 ) )
  Fill( 224, 104, 156, 28, Color( 255, 252, 240 ) )
  Fill( 412, 10, 1, 176, Color( 200, 188, 160 ) )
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
