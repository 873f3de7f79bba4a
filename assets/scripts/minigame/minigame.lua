-- The mini-game's screen (a stand-in until the mini-game comes): its window and a button that
-- loads the level.
dofile( 'scripts/menu/standin.lua' )( 'minigame', 'minigame_title',
  function() SetGamePart( 2 ); SwapToModal( 'scripts/loader.lua' ) end )
