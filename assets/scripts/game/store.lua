-- The store between levels (a stand-in until the store comes): its window and a button that
-- plays the level.
dofile( 'scripts/menu/standin.lua' )( 'storewindow', 'store_title',
  function() SwapToModal( 'scripts/game/game.lua' ); SetFocus( 'thegame' ) end )
