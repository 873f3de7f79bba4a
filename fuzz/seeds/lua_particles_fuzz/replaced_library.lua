-- The library's globals replaced by loops: the engine's natives never call them.
function CompileParameters( list ) while true do end end
function _ALERT( text ) while true do end end
SetNumParticles( 4 )
pScale:Init( fRange( 0.4, 0.9 ) )
pScale:Init( pScale + CreateValue( 'nothing', {} ) )
