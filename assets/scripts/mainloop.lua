-- The game's main-loop script, run once the window and the device exist. It loads the styles
-- and loads the main menu's part behind the loading screen, which then swaps the menu in. The engine's test game, which has no player profiles, opens the
-- sample dialog instead over a plain screen in this colour (red, green, blue from 0 to 1).
gBackgroundColor = { 0.10, 0.45, 0.60 }
gMainLoopStarted = true

dofile( 'scripts/styles.lua' )

if not CreateNewUser then
  return function()
    -- The splash: the generated movie, or its still for three seconds when the movie is missing.
    -- A key or a click ends either. Scripted runs that do not look at it leave it out; a run that
    -- waits for the still holds it until its key (gTestGameStillMs).
    if gTestGameSplash ~= false then
      DisplaySplash( 'movies/splash.webm', 'movies/splash.png', gTestGameStillMs or 3000 )
    end
    gSampleDialogAnswer = DoModal( 'scripts/sampledialog.lua' )
    DrawOverlay = nil
  end
end

return function()
  SetGamePart(1); SwapToModal('scripts/loader.lua');
  -- The screens swap themselves in from here on; the coroutine stays to run what they and the
  -- game hand it (dialogs such as the pause dialog wait in it).
  while true do WaitForMessage() end
end
