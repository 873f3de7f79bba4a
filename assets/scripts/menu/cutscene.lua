-- The cut-scene screen (a stand-in until the cut scenes come): its window and a button that
-- loads the level.
dofile( 'scripts/menu/standin.lua' )( 'cutscene', 'cutscene_title',
  function() SetGamePart( 2 ); SwapToModal( 'scripts/loader.lua' ) end )
