-- Sparkle: a shower of sparks thrown out from the effect's origin, falling and fading from
-- white-hot to red. Emits for 1.5 seconds, then ends once the last spark is gone.

SetTexture( GUI_PickTexture( "particles/spark.xml" ) )
SetBlendMode( kBlendAdditiveAlpha )

pAge = Allocate( 1 )
pLife = Allocate( 1 )

-- Velocity in pixels per second, pulled down by gravity.
SetUpGravity( GUI_Slider( 420 ) )

-- Every member is allocated: now the records.
SetNumParticles( 512 )

pPosition:Init( f2dRadius( fRange( 0, 6 ) ) )
pVelocity:Init( f2dRadius( fRange( 80, 260 ) ) + Vec2( 0, -120 ) )
pScale:Init( fRange( 0.5, 1.1 ) )
pFrame:Init( fRange( 0, 3.99 ) )
pAge:Init( 0 )
pLife:Init( fRange( 600, 1400 ) )

pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pAge:Anim( pAge + fAge() )
pColor:Anim( fFade( pAge, Color( 1, 1, 0.8, 1 ), 250, Color( 1, 0.7, 0.2, 0.9 ), 600, Color( 1, 0.2, 0, 0 ) ) )
pScale:Anim( pScale * 0.995 )
Anim( fExpire( fLess( pLife, pAge ) ) )

local generator = NewParticleGenerator()
local emitting = NewTimeout( GUI_Slider( 1.5 ) )

CreateParticles( 24 )

function Update( seconds )
  if not emitting( seconds ) then
    CreateParticles( generator( 160, seconds * 1000 ) )
  elseif GetParticleCount() == 0 then
    Done()
  end
end
