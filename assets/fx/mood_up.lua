-- A guest cheers up: golden dots rise over the head.
require( "burst" )
Burst( { count = 18, slowest = 20, fastest = 60, lift = -70,
         first = Color( 1, 0.95, 0.4, 1 ), second = Color( 0.6, 1, 0.3, 0.6 ) } )
