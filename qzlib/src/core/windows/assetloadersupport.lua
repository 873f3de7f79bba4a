-- Turns asset-list tables into calls of the asset loader's natives. Runs in the loader's own
-- state, next to _AddFiles, SetFlags, Start, GetNextFile, _StartAtlas and _EndAtlas.

-- A mask that is no text would reach the natives as "", which names every file: refuse it.
local function CheckMask( mask )
  if type( mask ) ~= "string" and type( mask ) ~= "number" then
    error( "asset mask must be a string, got " .. tostring( mask ), 0 )
  end
end

-- Lists (or unlists) each file under the folder on its own.
function DoAddFiles( folder, remove, recursive )
  CheckMask( folder )
  file = ""
  while true do
    file = GetNextFile( folder, file, recursive )
    if file == "" then break end
    _AddFiles( file, remove, false )
  end
end

function CleanFiles( text )
  CheckMask( text )
  text = tostring( text )
  if string.sub( text, -1 ) == "*" then
    return string.sub( text, 1, -2 )
  end
  return text
end

function Add( mask ) DoAddFiles( CleanFiles( mask ), false, false ) end
function AddTree( mask ) DoAddFiles( CleanFiles( mask ), false, true ) end
function Exclude( mask ) DoAddFiles( CleanFiles( mask ), true, false ) end
function ExcludeTree( mask ) DoAddFiles( CleanFiles( mask ), true, true ) end

function AsAtlas( t )
  return function()
    _StartAtlas( t.name or "" )
    Load( t )
    _EndAtlas()
  end
end

-- A mask always takes its folder with every sub-folder; a leading "-" unlists instead.
function HandleMask( mask )
  CheckMask( mask )
  mask = tostring( mask )
  exclude = false
  if string.sub( mask, 1, 1 ) == "-" then
    mask = string.sub( mask, 2 )
    exclude = true
  end
  if string.sub( mask, -1 ) == "*" then
    mask = string.sub( mask, 1, -2 )
  end
  DoAddFiles( mask, exclude, true )
end

function Load( t )
  for _, entry in ipairs( t ) do
    if type( entry ) == "table" then
      Load( entry )
    elseif type( entry ) == "function" then
      entry()
    else
      HandleMask( entry )
    end
  end
end
