-- A firework's burst: a smaller round of blue and white dots; it ends once the last has faded.
require( "burst" )
Burst( { count = 30, slowest = 50, fastest = 110, lift = 10,
         first = Color( 0.9, 0.95, 1, 1 ), second = Color( 0.3, 0.5, 1, 0.7 ) } )
