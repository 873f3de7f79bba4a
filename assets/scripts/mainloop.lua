-- The game's main-loop script, run once the window and the device exist. It loads the styles
-- and opens the main menu. The engine's test game, which has no player profiles, opens the
-- sample dialog instead over a plain screen in this colour (red, green, blue from 0 to 1).
gBackgroundColor = { 0.10, 0.45, 0.60 }
gMainLoopStarted = true

dofile( 'scripts/styles.lua' )

if not CreateNewUser then
  return function()
    gSampleDialogAnswer = DoModal( 'scripts/sampledialog.lua' )
    DrawOverlay = nil
  end
end

return function()
  while true do DoModal( 'scripts/menu/mainmenu.lua' ) end
end
