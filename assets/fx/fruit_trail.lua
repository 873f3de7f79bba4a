-- Fruit trail: a thin stream of fading sparks behind a goal fruit as it flies, for as long as the
-- fruit lives. Never ends by itself.

SetTexture( GUI_PickTexture( "particles/spark.xml" ) )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )
pLife = Allocate( 1 )

SetNumParticles( 64 )

pPosition:Init( dLocus + f2dRadius( fRange( 0, 8 ) ) )
pScale:Init( fRange( 0.3, 0.6 ) )
pFrame:Init( fRange( 0, 3.99 ) )
pAge:Init( 0 )
pLife:Init( fRange( 200, 400 ) )

pAge:Anim( pAge + fAge() )
pColor:Anim( fFade( pAge, Color( 1, 1, 0.8, 1 ), 150, Color( 1, 0.8, 0.3, 0.6 ), 400, Color( 1, 0.5, 0.1, 0 ) ) )
Anim( fExpire( fLess( pLife, pAge ) ) )

local generator = NewParticleGenerator()

function Update( seconds )
  CreateParticles( generator( 60, seconds * 1000 ) )
end
