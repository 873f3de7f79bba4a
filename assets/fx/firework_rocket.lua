-- Firework rocket: a short trail of sparks behind the rising rocket. The firework hides it when
-- it bursts and ends it with itself.

SetTexture( GUI_PickTexture( "fx/particles/softdot.png" ) )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )
RequireVelocity()

SetNumParticles( 48 )

pPosition:Init( dLocus + f2dRadius( fRange( 0, 3 ) ) )
pVelocity:Init( f2dRadius( fRange( 5, 25 ) ) + Vec2( 0, 40 ) )
pScale:Init( fRange( 0.3, 0.5 ) )
pAge:Init( 0 )

pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pAge:Anim( pAge + fAge() )
pColor:Anim( fFade( pAge, Color( 1, 1, 0.8, 1 ), 150, Color( 1, 0.6, 0.2, 0.7 ), 400, Color( 0, 0, 0, 0 ) ) )
Anim( fExpire( fLess( 400, pAge ) ) )

local generator = NewParticleGenerator()

function Update( seconds )
  CreateParticles( generator( 100, seconds * 1000 ) )
end
