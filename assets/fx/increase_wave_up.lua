-- A cheerful guest lifts everyone's mood: green and gold dots, the upper wave.
-- Dots leave the effect's place while the game sets gActive; then the last ones fade.

SetTexture( GUI_PickTexture( "fx/particles/softdot.png" ) )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )
RequireVelocity()

SetNumParticles( 60 )

pPosition:Init( dLocus )
pVelocity:Init( f2dRadius( GUI_Slider( 50 ) ) )
pScale:Init( 0.4 )
pAge:Init( 0 )

pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pAge:Anim( pAge + fAge() )
pColor:Anim( fFade( pAge, Color( 0.6, 1, 0.3, 0.9 ), 400, Color( 1, 0.9, 0.3, 0.5 ), 800, Color( 0, 0, 0, 0 ) ) )
Anim( fExpire( fLess( 800, pAge ) ) )

function Update( seconds )
  if gActive then
    CreateParticles( 2 )
  end
end
