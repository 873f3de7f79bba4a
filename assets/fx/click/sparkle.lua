-- Sparkle of a click: a short burst of sparks from the effect's place, falling and fading from
-- white-hot to red. The burst starts at the first step, when the place is known, lasts a quarter
-- of a second, and the effect ends once the last spark is gone.

SetTexture( GUI_PickTexture( "fx/particles/spark.xml" ) )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )
pLife = Allocate( 1 )

SetUpGravity( GUI_Slider( 420 ) )

SetNumParticles( 128 )

pPosition:Init( dLocus + f2dRadius( fRange( 0, 4 ) ) )
pVelocity:Init( f2dRadius( fRange( 60, 220 ) ) + Vec2( 0, -100 ) )
pScale:Init( fRange( 0.5, 1.0 ) )
pFrame:Init( fRange( 0, 3.99 ) )
pAge:Init( 0 )
pLife:Init( fRange( 400, 900 ) )

pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pAge:Anim( pAge + fAge() )
pColor:Anim( fFade( pAge, Color( 1, 1, 0.8, 1 ), 200, Color( 1, 0.7, 0.2, 0.9 ), 500, Color( 1, 0.2, 0, 0 ) ) )
Anim( fExpire( fLess( pLife, pAge ) ) )

local generator = NewParticleGenerator()
local emitting = NewTimeout( GUI_Slider( 0.25 ) )
local started = false

function Update( seconds )
  if not started then
    started = true
    CreateParticles( 24 )
  end
  if not emitting( seconds ) then
    CreateParticles( generator( 160, seconds * 1000 ) )
  elseif GetParticleCount() == 0 then
    Done()
  end
end
