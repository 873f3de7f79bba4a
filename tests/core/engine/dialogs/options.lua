-- The test tree's dialog: styles, a group, toggle and radio buttons, and buttons whose
-- commands close it, answer a value, swap it for another or open one over it.
local small = { w = 80, h = 30 }
local bottom = { y = 200 }

RegisterHotkey( 'ctrl-S', 'sound' )

Window {
  name = 'options', x = 100, y = 100, w = 600, h = 300,
  SetStyle( small ),
  Group {
    Button { name = 'sound', x = 10, y = 10, type = kToggle },
    BeginGroup(),
    Button { name = 'easy', x = 10, y = 50, type = kRadio, on = true },
    Button { name = 'hard', x = 100, y = 50, type = kRadio },
  },
  AppendStyle( bottom ),
  Button { name = 'ok', x = 10, default = true, close = true },
  Button { name = 'cancel', x = 100, cancel = true, close = true },
  Button { name = 'apply', x = 190, command = function() CloseWindow( 'applied' ) end },
  Button { name = 'keep', x = 280, command = function() ModalReturn( 7 ) CloseWindow() end },
  Button { name = 'next', x = 370, command = function() SwapToModal( 'scripts/dialogs/second.lua' ) end },
  Button { name = 'nest', x = 460, command = function() gInner = DoModal( 'scripts/dialogs/inner.lua' ) end },
  PopStyle(),
  Text { name = 'title', x = 10, y = 100, w = 200, h = 20 },
}()
SetLabel( 'title', 'Options' )
