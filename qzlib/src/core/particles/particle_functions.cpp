/*
 * Implements the operators and script functions of compiled particle expressions. GetSize answers
 * the compiler from argument sizes alone; Evaluate later reads the real arguments through the
 * TParticleOutput cursor, usually computes into a local array, and pushes the result over the
 * first argument. Answering false ends the sequence for that particle. Besides the stack,
 * functions may touch the member record, the pass's milliseconds, the alive flag, the shared
 * random generator and, for the cycles, a step kept in the node itself.
 */
#include "core/particles/particle_functions.h"

#include "core/foundation/TColor.h"
#include "core/foundation/TFailure.h"
#include "core/foundation/TRandom.h"
#include "core/particles/TParticleEnvironment.h"
#include "core/particles/TParticleOutput.h"
#include "core/sprites/TSprite.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using OC50::TParticleEnvironment;
using OC50::TParticleOutput;

namespace {

// Sizes the local result arrays; Push refuses anything wider, so the two limits have to stay the
// same.
constexpr uint8_t kMaxFloats = TParticleOutput::kMaxValueFloats;

// Float to integer as the functions convert: toward zero, saturated, NaN as 0.
int64_t Trunc(float value) { return OC50::SaturateToInt32(value); }

// A missing argument counts as size 0, which also covers the (0, null) query made of external
// parameters.
uint8_t SizeOf(uint8_t count, const uint8_t* sizes, uint8_t i) {
    return sizes != nullptr && i < count ? sizes[i] : 0;
}

// The `count` floats that follow argument 0 (the second operand read by the first's size), when
// they lie among the arguments on the stack.
const float* After(const TParticleOutput* out, uint32_t count) {
    // With argument 0 at offset 4 and two floats wide, the second operand starts at 6. A wider
    // operand is read only as far as count; a narrower one would pass ArgsEnd and gives null.
    const uint32_t start = out->ArgOffset(0) + out->ArgSize(0);
    if (uint64_t{start} + count > out->ArgsEnd()) return nullptr;
    return out->stack->GetFloatPtr(start);
}

void Report(int line, const OC50::TString& message) {
    OC50::GetParticleFailure()->Report(OC50::TString(OC50::kParticleReportSource), line, message);
}

// u = NextUInt32() x 2^-32, as a float.
float Uniform() { return static_cast<float>(OC50::GetParticleRandom().NextUInt32() * (1.0 / 4294967296.0)); }

// Componentwise a1[i] op (the i-th float after a1).
template <class Op>
bool Binary(TParticleOutput* out, Op op) {
    if (out->argumentCount != 2) return false;
    const uint8_t n = out->ArgSize(0);
    const float* a = out->Arg(0);
    const float* b = After(out, n);
    if (b == nullptr) return false;
    // Results are gathered apart from the stack because Push writes over argument 0 with memcpy,
    // whose source must not overlap its target.
    float result[kMaxFloats];
    for (uint8_t i = 0; i < n; ++i) result[i] = op(a[i], b[i]);
    return out->Push(result, n);
}

// Componentwise a1[i] op a2, a2 a scalar.
template <class Op>
bool Scaled(TParticleOutput* out, Op op) {
    // The second operand must be a single float, so vector times scalar works but scalar times
    // vector is refused unless both are scalars.
    if (out->argumentCount != 2 || out->ArgSize(1) != 1) return false;
    const uint8_t n = out->ArgSize(0);
    const float* a = out->Arg(0);
    const float s = out->Arg(1)[0];
    float result[kMaxFloats];
    for (uint8_t i = 0; i < n; ++i) result[i] = op(a[i], s);
    return out->Push(result, n);
}

// Both sides must be scalars; the answer is the float 1 or 0, which FExpire and FSelect can take
// directly as an argument.
template <class Op>
bool Compare(TParticleOutput* out, Op op) {
    if (out->argumentCount != 2 || out->ArgSize(0) != 1 || out->ArgSize(1) != 1) return false;
    const float result = op(out->Arg(0)[0], out->Arg(1)[0]) ? 1.0f : 0.0f;
    return out->Push(&result, 1);
}

// Pushes argument i whole.
bool PushArgument(TParticleOutput* out, uint32_t i) {
    float value[kMaxFloats];
    const uint8_t n = out->ArgSize(i);
    if (n == 0 || n > kMaxFloats) return false;
    // The copy is needed because argument i lies on the stack itself: for i = 0 it is the very
    // slot that Push writes.
    std::memcpy(value, out->Arg(i), n * sizeof(float));
    return out->Push(value, n);
}

}  // namespace

uint8_t FTimeScale::GetSize(uint8_t count, const uint8_t* sizes) { return SizeOf(count, sizes, 0); }
bool FTimeScale::Evaluate(TParticleEnvironment* env, TParticleOutput* out) {
    if (out->argumentCount != 1) return false;
    const uint8_t n = out->ArgSize(0);
    const float* a = out->Arg(0);
    float result[kMaxFloats];
    // Turns a rate per second into the step of this pass: 50 per second over 20 milliseconds gives
    // 1. While particles are spawned elapsed is 0, so the result is 0 as well.
    for (uint8_t i = 0; i < n && i < kMaxFloats; ++i) result[i] = a[i] * static_cast<float>(env->elapsed) / 1000.0f;
    return out->Push(result, n);
}

uint8_t FAge::GetSize(uint8_t, const uint8_t*) { return 1; }
bool FAge::Evaluate(TParticleEnvironment* env, TParticleOutput* out) {
    if (out->argumentCount != 0) return false;
    // This is the length of the current pass in milliseconds, not a total since the particle was
    // spawned; a script has to add it up in a member.
    const float age = static_cast<float>(env->elapsed);
    return out->Push(&age, 1);
}

uint8_t FExpire::GetSize(uint8_t, const uint8_t*) { return 1; }
bool FExpire::Evaluate(TParticleEnvironment* env, TParticleOutput* out) {
    if (out->argumentCount != 1 || out->ArgSize(0) != 1) return false;
    float result = 0.0f;
    if (out->Arg(0)[0] != 0.0f) {
        // The flag is only ever cleared here, so a later fExpire with 0 cannot revive the
        // particle. The rest of the sequence still runs, and removing the record is left to
        // whoever reads the flag.
        env->alive = false;
        result = 1.0f;
    }
    return out->Push(&result, 1);
}

uint8_t FVec::GetSize(uint8_t, const uint8_t*) { return 1; }
bool FVec::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    const uint32_t n = out->argumentCount;
    if (n == 0 || n > kMaxFloats) return false;
    float result[kMaxFloats];
    // Argument values lie next to each other on the stack, so n scalars can be copied as one run:
    // 1, 2, 3 in three slots become one value of three floats.
    std::memcpy(result, out->Arg(0), n * sizeof(float));
    return out->Push(result, static_cast<uint8_t>(n));
}

uint8_t FAdd::GetSize(uint8_t count, const uint8_t* sizes) { return SizeOf(count, sizes, 0); }
bool FAdd::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    return Binary(out, [](float a, float b) { return a + b; });
}

uint8_t FSub::GetSize(uint8_t count, const uint8_t* sizes) { return SizeOf(count, sizes, 0); }
bool FSub::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    return Binary(out, [](float a, float b) { return a - b; });
}

uint8_t FMul::GetSize(uint8_t count, const uint8_t* sizes) { return SizeOf(count, sizes, 0); }
bool FMul::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    return Scaled(out, [](float a, float s) { return a * s; });
}

uint8_t FDiv::GetSize(uint8_t count, const uint8_t* sizes) { return SizeOf(count, sizes, 0); }
bool FDiv::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    // A zero divisor is not treated apart; with IEEE floats the result is then an infinity or NaN.
    return Scaled(out, [](float a, float s) { return a / s; });
}

uint8_t FUnm::GetSize(uint8_t count, const uint8_t* sizes) { return SizeOf(count, sizes, 0); }
bool FUnm::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    if (out->argumentCount != 1) return false;
    const uint8_t n = out->ArgSize(0);
    const float* a = out->Arg(0);
    float result[kMaxFloats];
    for (uint8_t i = 0; i < n && i < kMaxFloats; ++i) result[i] = -a[i];
    return out->Push(result, n);
}

uint8_t FLt::GetSize(uint8_t, const uint8_t*) { return 1; }
bool FLt::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    return Compare(out, [](float a, float b) { return a < b; });
}

uint8_t FLe::GetSize(uint8_t, const uint8_t*) { return 1; }
bool FLe::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    return Compare(out, [](float a, float b) { return a <= b; });
}

uint8_t FDistance::GetSize(uint8_t, const uint8_t*) { return 1; }
bool FDistance::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    if (out->argumentCount != 2) return false;
    const uint8_t n = out->ArgSize(0);
    const float* a = out->Arg(0);
    const float* b = After(out, n);
    if (b == nullptr) return false;
    float sum = 0.0f;
    // The second point is read with the first one's size: (0, 0) and (3, 4) sum to 25, and the
    // root pushed is 5.
    for (uint8_t i = 0; i < n; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    const float result = std::sqrt(sum);
    return out->Push(&result, 1);
}

uint8_t FRange::GetSize(uint8_t count, const uint8_t* sizes) { return SizeOf(count, sizes, 0); }
bool FRange::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    if (out->argumentCount != 2 || out->ArgSize(0) != out->ArgSize(1)) return false;
    const uint8_t n = out->ArgSize(0);
    const float* low = out->Arg(0);
    const float* high = out->Arg(1);
    float result[kMaxFloats];
    // Each component takes its own random draw, so a vector range fills a box rather than the line
    // between its corners. Rounding to float can lift the largest draws to exactly 1, so high
    // itself can come up.
    for (uint8_t i = 0; i < n && i < kMaxFloats; ++i) result[i] = low[i] + (high[i] - low[i]) * Uniform();
    return out->Push(result, n);
}

// The compiler is told the size of the first choice, while Evaluate pushes whichever was picked at
// its own size; the choices therefore need equal sizes.
uint8_t FPick::GetSize(uint8_t count, const uint8_t* sizes) { return SizeOf(count, sizes, 0); }
bool FPick::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    const uint32_t n = out->argumentCount;
    if (n == 0) return false;
    // With three arguments a draw of 0.5 gives 1.5 and picks argument 1. The clamp below keeps the
    // index on the last argument should the product reach n.
    uint32_t k = static_cast<uint32_t>(OC50::GetParticleRandom().NextDouble() * n);
    if (k >= n) k = n - 1;
    return PushArgument(out, k);
}

uint8_t FSelect::GetSize(uint8_t count, const uint8_t* sizes) { return SizeOf(count, sizes, 0); }
bool FSelect::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    // Choice 0 is argument 1; a selector naming no choice reads nothing.
    if (out->argumentCount < 2 || out->ArgSize(0) < 1) return false;
    // Truncation goes toward zero, so 2.9 selects choice 2, which is argument 3, and -0.5 still
    // selects choice 0.
    const int64_t choice = Trunc(out->Arg(0)[0]);
    if (choice < 0 || choice >= int64_t{out->argumentCount} - 1) return false;
    return PushArgument(out, static_cast<uint32_t>(choice + 1));
}

// Argument 0 is the time, so the size comes from argument 1, the first value of the fade.
uint8_t FFade::GetSize(uint8_t count, const uint8_t* sizes) { return SizeOf(count, sizes, 1); }
bool FFade::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    const uint32_t count = out->argumentCount;
    if (count < 2 || out->ArgSize(0) < 1) return false;
    const uint8_t n = out->ArgSize(1);
    float t = out->Arg(0)[0];
    if (t < 0) t = 0;
    // Arguments run time, value, duration, value, duration, value, and current is the index of a
    // value. For time 1500 and durations of 1000 each, the first pass leaves t = 500 and current =
    // 3; then 1000 > 500 stops the loop, and the result is halfway between the second and third
    // values.
    uint32_t current = 1;
    float d = 0;
    if (count > 2) {
        for (;;) {
            if (out->ArgSize(current + 1) < 1) return false;
            d = out->Arg(current + 1)[0];
            // The strict test steps over a duration of 0 even at t = 0, so such a stage is never
            // the one blended.
            if (d > t) break;
            t -= d;
            current += 2;
            if (current + 1 >= count) break;
        }
    }
    t /= d;
    // No value follows the current one, so it is held unblended. This also takes the two-argument
    // form, where d is still 0 and the quotient goes unused.
    if (current >= count - 2) return PushArgument(out, current);
    // The next value begins after the current one and its duration.
    const uint32_t from = out->ArgOffset(current);
    // The span is the current value, one float of duration and the next value, all read by the
    // first value's size; a shorter next value fails here.
    if (uint64_t{from} + n + 1 + n > out->ArgsEnd()) return false;
    const float* cur = out->stack->GetFloatPtr(from);
    const float* next = cur + n + 1;
    float result[kMaxFloats];
    for (uint8_t i = 0; i < n && i < kMaxFloats; ++i) result[i] = cur[i] + (next[i] - cur[i]) * t;
    return out->Push(result, n);
}

uint8_t FHSL::GetSize(uint8_t count, const uint8_t* sizes) { return SizeOf(count, sizes, 0); }
bool FHSL::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    if (out->argumentCount != 1) {
        Report(347, OC50::TString::FormatPrintf("fHsl: Wrong number of parameters. Expecting 1, found %d",
                                                 static_cast<int>(out->argumentCount)));
        return false;
    }
    // The colour needs all four floats, as alpha is passed through the conversion with the other
    // three. Unlike most functions here, misuse is logged before the sequence ends.
    if (out->ArgSize(0) != 4) {
        Report(353, OC50::TString("fHsl: Parameter not a Color() value"));
        return false;
    }
    const float* a = out->Arg(0);
    const OC50::TColor c = OC50::HslToRgb(a[0], a[1], a[2], a[3]);
    const float result[4] = {c.r, c.g, c.b, c.a};
    return out->Push(result, 4);
}

uint8_t FAlpha::GetSize(uint8_t, const uint8_t*) { return 4; }
bool FAlpha::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    if (out->argumentCount < 1 || out->ArgSize(0) < 3) return false;
    const float* a = out->Arg(0);
    // The new alpha is the float right behind the colour, so a colour of three floats gains one
    // and a colour of four has its own replaced. With no second argument that float would lie past
    // ArgsEnd, and the call fails.
    const float* alpha = After(out, 1);
    if (alpha == nullptr) return false;
    const float result[4] = {a[0], a[1], a[2], alpha[0]};
    return out->Push(result, 4);
}

uint8_t FDebug::GetSize(uint8_t, const uint8_t*) { return 0; }
// Writes each argument in brackets, such as "(1.000000, 2.000000) (3.000000) ". Nothing is pushed,
// in keeping with the size of 0, so the runner drops the arguments and the sequence goes on.
bool FDebug::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    std::string text;
    // The longest finite float printed with %f takes 47 characters including the sign, so it fits.
    char number[64];
    for (uint32_t i = 0; i < out->argumentCount; ++i) {
        const float* a = out->Arg(i);
        text += "(";
        for (uint8_t k = 0; k < out->ArgSize(i); ++k) {
            if (k > 0) text += ", ";
            std::snprintf(number, sizeof(number), "%f", static_cast<double>(a[k]));
            text += number;
        }
        text += ") ";
    }
    OC50::GetParticleFailure()->Report(OC50::TString::Format(OC50::TString("Particle Values: %s"), OC50::TString(text.c_str())));
    return true;
}

uint8_t F2dRadius::GetSize(uint8_t, const uint8_t*) { return 2; }
bool F2dRadius::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    const uint32_t count = out->argumentCount;
    if (count < 1 || count > 2 || out->ArgSize(0) != 1) return false;
    if (count == 2 && out->ArgSize(1) != 2) return false;
    const float radius = out->Arg(0)[0];
    // The random angle covers a full turn and the radius is used as given, so points fall on the
    // circle and not inside it. Radius 10 and a draw of 0.25 give about (0, 10).
    const float angle = 2.0f * 3.1415927f * Uniform();
    const float result[2] = {std::cos(angle) * radius, std::sin(angle) * radius};
    return out->Push(result, 2);
}

uint8_t F2dRotation::GetSize(uint8_t, const uint8_t*) { return 2; }
bool F2dRotation::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    if (out->argumentCount < 1 || out->ArgSize(0) != 1) return false;
    // The angle is in radians, as cos and sin take it; the pair is a unit vector.
    const float angle = out->Arg(0)[0];
    const float result[2] = {std::cos(angle), std::sin(angle)};
    return out->Push(result, 2);
}

uint8_t FVIndex::GetSize(uint8_t, const uint8_t*) { return 1; }
bool FVIndex::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    if (out->argumentCount != 2 || out->ArgSize(1) < 1) return false;
    const int64_t key = Trunc(out->Arg(1)[0]);
    // Keys count from 1 as in Lua: key 2 of (5, 6, 7) gives 6, while 0 or 4 ends the sequence.
    if (key < 1 || key > out->ArgSize(0)) return false;
    const float result = out->Arg(0)[key - 1];
    return out->Push(&result, 1);
}

uint8_t FIndex::GetSize(uint8_t, const uint8_t*) { return 1; }
bool FIndex::Evaluate(TParticleEnvironment* env, TParticleOutput* out) {
    if (out->argumentCount != 2 || out->ArgSize(0) != 1 || out->ArgSize(1) != 1) return false;
    const int64_t base = Trunc(out->Arg(0)[0]);
    const int64_t key = Trunc(out->Arg(1)[0]);
    const int64_t k = key - 1;
    if (base >= 0) {
        // For members only the base modulo 256 is the starting float: base 258 with key 2 gives 2
        // + 1 = 3. The check is against the whole record, so a key may reach past the member's own
        // floats.
        const int64_t index = base % 256 + k;
        if (index < 0 || index >= int64_t{env->members.floatLimit} || env->members.data == nullptr) {
            Report(652, OC50::TString::FormatPrintf("Out of range parameter index [%d]", static_cast<int>(key)));
            return false;
        }
        const float result = env->members.data[index];
        return out->Push(&result, 1);
    }
    // Negative bases name external parameters. The lower bound keeps out -2147483648, where a base
    // saturated from below ends up.
    OC50::TParticleFunction* external =
        out->system != nullptr && base >= -0x7FFFFFFF ? out->system->GetExternal(static_cast<int>(base)) : nullptr;
    if (external == nullptr) return false;
    if (k < 0 || k >= external->GetSize(0, nullptr)) {
        Report(626, OC50::TString::Format(OC50::TString("Out of range parameter index [%d] when indexing %s"),
                                          static_cast<int>(key), external->GetName()));
        return false;
    }
    const uint8_t first = out->firstArgument;
    // Base and key are already read, so their slots are given up and the parameter pushes its
    // value where the base stood.
    out->height = first;
    float result = 0.0f;
    // A parameter that answers false does not end the sequence: the result stays 0, as it does
    // when the pushed value has fewer floats than the key asks for.
    if (external->Evaluate(env, out)) {
        if (!out->TakeArguments(1)) return false;
        if (k < out->ArgSize(0)) result = out->Arg(0)[k];
        out->height = out->firstArgument;
    }
    // Whatever the parameter did, the result replaces the member base and the key.
    out->firstArgument = first;
    out->height = first;
    return out->Push(&result, 1);
}

uint8_t FNewIndex::GetSize(uint8_t, const uint8_t*) { return 1; }
bool FNewIndex::Evaluate(TParticleEnvironment* env, TParticleOutput* out) {
    if (out->argumentCount != 3 || out->ArgSize(0) != 1 || out->ArgSize(1) != 1 || out->ArgSize(2) != 1) return false;
    const int64_t base = Trunc(out->Arg(0)[0]);
    // A negative base is an external parameter, which can be read through FIndex but not written.
    if (base < 0) return false;
    const int64_t index = base % 256 + Trunc(out->Arg(1)[0]) - 1;
    if (index < 0 || index >= int64_t{env->members.floatLimit} || env->members.data == nullptr) return false;
    const float value = out->Arg(2)[0];
    env->members.data[index] = value;
    // The stored value is pushed as well, so an assignment can serve as an operand.
    return out->Push(&value, 1);
}

uint8_t FAssign::GetSize(uint8_t, const uint8_t*) { return 0; }
bool FAssign::Evaluate(TParticleEnvironment* env, TParticleOutput* out) {
    if (out->argumentCount != 3 || out->ArgSize(1) < 1) return false;
    const int64_t base = Trunc(out->Arg(1)[0]);
    const uint8_t n = out->ArgSize(0);
    // Nothing goes past the record, whatever the member's size says.
    if (base < 0 || base + n > int64_t{env->members.floatLimit} || env->members.data == nullptr) return false;
    // Argument 0 is the value and argument 1 the float index it goes to. Nothing is pushed, so the
    // stack shrinks by all three arguments.
    std::memmove(env->members.data + base, out->Arg(0), n * sizeof(float));
    return true;
}

template <bool Closed>
uint8_t FCycle<Closed>::GetSize(uint8_t, const uint8_t*) {
    return 1;
}

template <bool Closed>
bool FCycle<Closed>::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    if (out->argumentCount != 3 || out->ArgSize(1) != out->ArgSize(0) || out->ArgSize(0) < 1 || out->ArgSize(2) < 1)
        return false;
    const float from = out->Arg(0)[0];
    const float to = out->Arg(1)[0];
    const float count = out->Arg(2)[0];
    // From 0 to 1 with a count of 4, the open cycle gives 0, 0.25, 0.5, 0.75 and starts over; the
    // closed one divides by 3 and so reaches 1 on its fourth step.
    const float steps = Closed ? count - 1.0f : count;
    // No steps to spread over: the cycle stays at its start.
    const float result = steps == 0.0f ? from : from + (to - from) * (static_cast<float>(mStep) / steps);
    // The step belongs to the node, not to a particle, so successive evaluations, even for
    // different particles, walk along the cycle. A count of 1 or less resets it every time.
    mStep = static_cast<float>(mStep) + 1.0f >= count ? 0 : mStep + 1;
    return out->Push(&result, 1);
}

// The member bodies live in this source file, so both variants are instantiated here for other
// files to link against.
template class FCycle<false>;
template class FCycle<true>;

namespace {

uint8_t Floats(const float&) { return 1; }
uint8_t Floats(const OC50::TVec2&) { return 2; }
uint8_t Floats(const OC50::TVec3&) { return 3; }
uint8_t Floats(const OC50::TVec4&) { return 4; }

// These return the address of the caller's own value, and the vector forms rely on x being
// followed directly by the other components.
const float* FloatsOf(const float& v) { return &v; }
const float* FloatsOf(const OC50::TVec2& v) { return &v.x; }
const float* FloatsOf(const OC50::TVec3& v) { return &v.x; }
const float* FloatsOf(const OC50::TVec4& v) { return &v.x; }

}  // namespace

template <class T>
uint8_t FPush<T>::GetSize(uint8_t, const uint8_t*) {
    return Floats(mValue);
}

template <class T>
bool FPush<T>::Evaluate(TParticleEnvironment*, TParticleOutput* out) {
    return out->Push(FloatsOf(mValue), Floats(mValue));
}

template class FPush<float>;
template class FPush<OC50::TVec2>;
template class FPush<OC50::TVec3>;
template class FPush<OC50::TVec4>;

uint8_t FGetParticleParam::GetSize(uint8_t, const uint8_t*) { return static_cast<uint8_t>(mSize); }

bool FGetParticleParam::Evaluate(TParticleEnvironment* env, TParticleOutput* out) {
    if (mBase >= 0) {
        // The low byte of the base is the starting float, the same mapping FIndex gets with its
        // modulo.
        const uint32_t start = static_cast<uint32_t>(mBase) & 0xFF;
        if (mSize == 0 || mSize > kMaxFloats || start + mSize > env->members.floatLimit || env->members.data == nullptr)
            return false;
        // The record is a separate array from the stack, so it can be pushed without a local copy.
        return out->Push(env->members.data + start, static_cast<uint8_t>(mSize));
    }
    OC50::TParticleFunction* external = out->system != nullptr ? out->system->GetExternal(mBase) : nullptr;
    // The parameter evaluates on this node's cursor, so its push becomes this node's result, and
    // its false ends the sequence, unlike in FIndex.
    return external != nullptr && external->Evaluate(env, out);
}
