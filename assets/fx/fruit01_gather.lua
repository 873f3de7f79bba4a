-- A fruit of the first tree is picked: green sparks scatter.
require( "burst" )
Burst( { count = 24, slowest = 60, fastest = 140, lift = -40,
         first = Color( 0.6, 1, 0.3, 1 ), second = Color( 0.3, 0.8, 0.2, 0.5 ) } )
