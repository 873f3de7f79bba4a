-- CreateFx misused: no table, wrong types, numbers past any range, a replaced gParent, a part
-- that nests without end, and a part made at every step.
CreateFx()
CreateFx( "ring" )
CreateFx( { x = 0/0, y = 1e30, layer = -1/0, spec = "ring" } )
CreateFx( { x = "a", y = {}, layer = "b", spec = 7 } )
gParent = 0
CreateFx( { spec = "again" } )
CreateFx( { spec = "../../x" } )
CreateFx( { spec = "::/etc/x" } )
function Update( seconds )
  CreateFx( { spec = "sparkle", x = seconds } )
end
