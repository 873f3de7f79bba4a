-- The sample tree's dialog, opened by mainloop.lua: OK takes Enter, Cancel takes Escape, and
-- either closes it. The controls draw nothing of their own yet, so while the dialog is open
-- DrawOverlay (called by the game's frame inside its drawing) fills their rectangles.
local panel = { x = 40, y = 500, w = 400, h = 220 }

Window {
  name = 'sampledialog', x = panel.x, y = panel.y, w = panel.w, h = panel.h,
  Text { name = 'title', x = 20, y = 20, w = 360, h = 30 },
  Button { name = 'ok', x = 60, y = 150, w = 120, h = 40, default = true, close = true },
  Button { name = 'cancel', x = 220, y = 150, w = 120, h = 40, cancel = true, close = true },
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
