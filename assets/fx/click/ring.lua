-- Ring of a click: soft dots thrown out from the effect's place all at one speed, so they stay on
-- a circle that widens and fades. They are made at the first step, when the place is known.

SetTexture( GUI_PickTexture( "fx/particles/softdot.png" ) )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )
RequireVelocity()

SetNumParticles( 40 )

pPosition:Init( dLocus )
pVelocity:Init( f2dRadius( GUI_Slider( 120 ) ) )
pScale:Init( 0.5 )
pAge:Init( 0 )

pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pAge:Anim( pAge + fAge() )
pColor:Anim( fFade( pAge, Color( 0.7, 0.95, 1, 0.9 ), 300, Color( 0.4, 0.7, 1, 0.6 ), 900, Color( 0.2, 0.5, 1, 0 ) ) )
Anim( fExpire( fLess( 900, pAge ) ) )

local started = false

function Update( seconds )
  if not started then
    started = true
    CreateParticles( 40 )
  elseif GetParticleCount() == 0 then
    Done()
  end
end
