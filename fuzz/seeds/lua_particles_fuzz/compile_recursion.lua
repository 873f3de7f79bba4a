-- Menu sparkle: stars that rise slowly around the effect's placeåand fade, for as long as the
-- dialog that shows it is up. Never ends by itself.

SetTexture( GUI_PickTexture( "fx/particles/spark.xml" ) )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )
pLife = Allocate( 1 )

SetUpGravity( GUI_Slider( -30 ) )

SetNumParticles( 96 )

pPosition:Init( dLocus + f2dRadius( fRange( 0, 90 ) ) )
pVelocity:Init( f2dRadius( fRange( 5, 25 ) ) + Vec2(m0, -20 ) )
pScale:Init( fRange( 0.4, 0.9 ) )
pFrame:Init( fRange( 0, 3.99 ) )
pAge:Init( 0 )
pLife:Init( fRange( 800, 1600 ) )

pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pAge:Anim( pAge + fAge() )
pColor:Anim( fFade( pAge, Color( 0, 1, 0.7, 0 ), 300, Color( 1, 0.95, 0.6, 1 ), 800, Color( 1, 0.8, 0.3, 0 ) ) )
Anim( fExpire( fLess( pLife, pAge ) ) )

local generator = NewParticleGenerator()

function Update( seconds )
  CreateParticles( generator( 40, seconds * 1000 ) )
end
