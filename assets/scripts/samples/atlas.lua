-- The sample images, packed onto atlas pages when the list loads; the mast must stay upright.
SetFlags( "samples/atlas/mast", "norotate" )

SampleAtlas = {
  AsAtlas{ name = "samples", "samples/atlas/*" },
}
