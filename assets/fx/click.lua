-- Click: marks where the player clicked with two parts from the folder click beside this script,
-- a ring of soft dots widening from the point and a burst of sparks. It has no particles of its
-- own; once its parts have had time to play out it ends, which takes them away with it.

CreateFx( { spec = "ring" } )
CreateFx( { spec = "sparkle" } )

local over = NewTimeout( GUI_Slider( 1.3 ) )

function Update( seconds )
  if over( seconds ) then
    Done()
  end
end
