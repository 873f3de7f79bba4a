-- Star glass: a few slow stars twinkling over the juice glass for as long as the glass is shown.
-- Never ends by itself.

SetTexture( GUI_PickTexture( "particles/spark.xml" ) )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )
pLife = Allocate( 1 )

SetNumParticles( 32 )

pPosition:Init( dLocus + f2dRadius( fRange( 0, 40 ) ) )
pScale:Init( fRange( 0.3, 0.7 ) )
pFrame:Init( fRange( 0, 3.99 ) )
pAge:Init( 0 )
pLife:Init( fRange( 600, 1200 ) )

pAge:Anim( pAge + fAge() )
pColor:Anim( fFade( pAge, Color( 1, 1, 0.8, 0 ), 300, Color( 1, 1, 0.9, 1 ), 600, Color( 1, 0.9, 0.6, 0 ) ) )
Anim( fExpire( fLess( pLife, pAge ) ) )

local generator = NewParticleGenerator()

function Update( seconds )
  CreateParticles( generator( 8, seconds * 1000 ) )
end
