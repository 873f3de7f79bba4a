-- The particle library: loaded into every particle state before any effect script. Effect
-- expressions build values here; the system's CompileParam turns them into native functions.

kBlendNormal = 0
kBlendOpaque = 1
kBlendAdditiveAlpha = 2
kBlendSubtractive = 3
kBlendMultiplicative = 4
kBlendMode = "blendmode"

-- Captured now: a script that reassigns the globals must not break generators or handles.
local floor = math.floor
local setmetatable = setmetatable
local rawget = rawget
local type = type

ValueMT = {}

function CreateValue( name, params )
  return setmetatable( { cmd = name, params = params }, ValueMT )
end

function Value( x ) return setmetatable( { x }, ValueMT ) end
function Vec2( x, y ) return setmetatable( { x, y }, ValueMT ) end
function Vec3( x, y, z ) return setmetatable( { x, y, z }, ValueMT ) end
function Color( r, g, b, a ) return setmetatable( { r, g, b, a }, ValueMT ) end

function fGreater( a, b ) return CreateValue( 'fLess', { b, a } ) end
function fGreaterEqual( a, b ) return CreateValue( 'fLessEqual', { b, a } ) end

function CompileParameters( list )
  local sizes = {}
  for i = 1, #list do
    sizes[ i ] = CompileParam( list[ i ] )
  end
  return sizes
end

function Init( statement )
  CompileParameters( { statement } )
  AccumulateInitStream()
end

function Anim( statement )
  CompileParameters( { statement } )
  AccumulateAnimStream()
end

local function Binary( name )
  return function( a, b ) return CreateValue( name, { a, b } ) end
end

-- Lua hands __unm its operand twice; "unm" takes one argument.
local function Negate( a ) return CreateValue( 'unm', { a } ) end

local function Fill( mt )
  mt.__add = Binary( 'add' )
  mt.__sub = Binary( 'sub' )
  mt.__mul = Binary( 'mul' )
  mt.__div = Binary( 'div' )
  mt.__unm = Negate
  mt.__lt = Binary( 'lt' )
  mt.__le = Binary( 'le' )
end

Fill( ValueMT )
ValueMT.__index = function( value, key )
  if type( key ) == 'number' then return CreateValue( 'vindex', { value, key } ) end
  return rawget( ValueMT, key )
end

-- The system made the table empty; handles already made keep it as their metatable.
local MemberMT = ParticleMemberMT
if type( MemberMT ) ~= 'table' then
  MemberMT = {}
  ParticleMemberMT = MemberMT
end
Fill( MemberMT )
MemberMT.__index = function( member, key )
  if type( key ) == 'number' then
    local base = GetParticleMemberParts( member )
    return CreateValue( 'index', { base, key } )
  end
  return rawget( MemberMT, key )
end

local function Assign( member, expression )
  local base, size = GetParticleMemberParts( member )
  CompileParameters( { CreateValue( 'assign', { expression, base, size } ) } )
end

function MemberMT.Init( member, expression )
  Assign( member, expression )
  AccumulateInitStream()
end

function MemberMT.Anim( member, expression )
  Assign( member, expression )
  AccumulateAnimStream()
end

function Spawn( count )
  CreateParticles( count )
  Create()
end

function SetBlendMode( mode ) SetRendererOption1( kBlendMode, mode ) end
function SetTexture( name ) _SetTexture( name ) end

-- Called with (particles per second, milliseconds of this frame); answers how many to spawn,
-- carrying the remainder. A rate of 0 or less (or NaN) spawns nothing and keeps the remainder.
function NewParticleGenerator()
  local accumulated = 0
  local generator = function( rate, milliseconds )
    if not ( rate > 0 ) then return 0 end
    accumulated = accumulated + milliseconds
    local n = floor( accumulated / 1000 * rate )
    accumulated = accumulated - floor( n * 1000 / rate )
    return n
  end
  ParticlesPerSecond = generator
  return generator
end

-- Called with the seconds elapsed; true once the duration has run out (the call after it).
function NewTimeout( seconds )
  local remaining = seconds
  return function( elapsed )
    if remaining < 0 then return true end
    remaining = remaining - elapsed
    return false
  end
end

function RequireVelocity()
  if pVelocity == nil then pVelocity = Allocate( 2 ) end
end

function SetUpGravity( acceleration )
  RequireVelocity()
  pVelocity:Anim( pVelocity + fTimeScale( Vec2( 0.0, acceleration ) ) )
end

function Update() end

-- Tuning hooks of the effect editor; at run time each answers its default.
function GUI_Slider( default ) return default end
function GUI_Texture( default ) return default end
function GUI_Select( default ) return default end
function GUI_PickTexture( default ) return default end
function GUI_ColorPick( r, g, b, a ) return r, g, b, a end
function GUI_Graph( t ) return t end
