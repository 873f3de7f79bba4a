-- A fruit of the first tree is picked: green leaves of light scatter.
-- One burst from the effect's place; the effect ends itself once the last dot has faded.

SetTexture( GUI_PickTexture( "fx/particles/softdot.png" ) )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )
RequireVelocity()

SetNumParticles( 40 )

pPosition:Init( dLocus )
pVelocity:Init( f2dRadius( fRange( 60, 140 ) ) + Vec2( 0, -40 ) )
pScale:Init( fRange( 0.3, 0.6 ) )
pAge:Init( 0 )

pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pAge:Anim( pAge + fAge() )
pColor:Anim( fFade( pAge, Color( 0.6, 1, 0.3, 1 ), 300, Color( 0.3, 0.8, 0.2, 0.5 ), 700, Color( 0, 0, 0, 0 ) ) )
Anim( fExpire( fLess( 700, pAge ) ) )

CreateParticles( 24 )

function Update( seconds )
  if GetParticleCount() == 0 then
    Done()
  end
end
