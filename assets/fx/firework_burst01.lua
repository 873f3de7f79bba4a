-- A firework's burst: one wide round of red and gold dots; it ends once the last has faded.
require( "burst" )
Burst( { count = 40, slowest = 90, fastest = 170, lift = 0,
         first = Color( 1, 0.9, 0.5, 1 ), second = Color( 1, 0.3, 0.2, 0.7 ) } )
