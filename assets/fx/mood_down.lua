-- A guest's mood falls: grey-blue dots sink around the head.
require( "burst" )
Burst( { count = 14, slowest = 15, fastest = 40, lift = 40,
         first = Color( 0.5, 0.6, 0.9, 0.9 ), second = Color( 0.3, 0.3, 0.5, 0.4 ) } )
