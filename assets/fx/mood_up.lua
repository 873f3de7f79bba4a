-- A guest cheers up: golden dots rise over the head.
-- One burst from the effect's place; the effect ends itself once the last dot has faded.

SetTexture( GUI_PickTexture( "fx/particles/softdot.png" ) )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )
RequireVelocity()

SetNumParticles( 40 )

pPosition:Init( dLocus )
pVelocity:Init( f2dRadius( fRange( 20, 60 ) ) + Vec2( 0, -70 ) )
pScale:Init( fRange( 0.3, 0.6 ) )
pAge:Init( 0 )

pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pAge:Anim( pAge + fAge() )
pColor:Anim( fFade( pAge, Color( 1, 0.95, 0.4, 1 ), 300, Color( 0.6, 1, 0.3, 0.6 ), 700, Color( 0, 0, 0, 0 ) ) )
Anim( fExpire( fLess( 700, pAge ) ) )

CreateParticles( 18 )

function Update( seconds )
  if GetParticleCount() == 0 then
    Done()
  end
end
