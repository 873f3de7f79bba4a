-- Banner sparkle: stars thrown up and out around a banner while the game sets gActive (the
-- banner's fade-in over, until its fade-out ends); then the last ones fall and fade. The banner
-- ends it.

SetTexture( GUI_PickTexture( "fx/particles/spark.xml" ) )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )
pLife = Allocate( 1 )

SetUpGravity( GUI_Slider( 160 ) )

SetNumParticles( 160 )

pPosition:Init( dLocus + f2dRadius( fRange( 20, 150 ) ) )
pVelocity:Init( f2dRadius( fRange( 30, 110 ) ) + Vec2( 0, -90 ) )
pScale:Init( fRange( 0.4, 0.9 ) )
pFrame:Init( fRange( 0, 3.99 ) )
pAge:Init( 0 )
pLife:Init( fRange( 600, 1200 ) )

pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pAge:Anim( pAge + fAge() )
pColor:Anim( fFade( pAge, Color( 1, 1, 0.8, 1 ), 300, Color( 1, 0.85, 0.3, 0.9 ), 900, Color( 1, 0.5, 0.1, 0 ) ) )
Anim( fExpire( fLess( pLife, pAge ) ) )

local generator = NewParticleGenerator()

function Update( seconds )
  if gActive then
    CreateParticles( generator( 90, seconds * 1000 ) )
  end
end
