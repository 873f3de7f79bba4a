-- A fruit of the second tree is picked: orange sparks scatter.
require( "burst" )
Burst( { count = 24, slowest = 60, fastest = 140, lift = -40,
         first = Color( 1, 0.7, 0.2, 1 ), second = Color( 1, 0.4, 0.1, 0.5 ) } )
