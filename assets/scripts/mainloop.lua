-- The game's main-loop script, run once the window and the device exist. The sample tree's
-- version picks the colour the screen is cleared with (red, green, blue from 0 to 1) and opens
-- the sample dialog in the window script's coroutine.
gBackgroundColor = { 0.10, 0.45, 0.60 }
gMainLoopStarted = true

return function()
  gSampleDialogAnswer = DoModal( 'scripts/sampledialog.lua' )
  DrawOverlay = nil
end
