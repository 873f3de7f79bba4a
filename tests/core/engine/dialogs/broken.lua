-- A dialog file that fails half way.
Window { name = 'broken', w = 10, h = 10 }()
error( 'broken dialog' )
