/*
 * Maps function names to creators and holds the failure reporter and random generator that
 * evaluations share. A name found in the table yields a creator, and calling that gives a new node
 * for the compiled expression.
 */
#include "core/particles/TParticleFunction.h"

#include "core/foundation/TFailure.h"
#include "core/foundation/TRandom.h"
#include "core/particles/particle_functions.h"

#include <cstring>

namespace OC50 {

// The function's own address serves as the class id, unique within the program without a table of
// numbers.
TClassId TParticleFunction::ClassId() { return reinterpret_cast<TClassId>(&TParticleFunction::ClassId); }

const char* const kParticleReportSource = "luaparticlesystem";

// The static is built on the first call, so it is ready whatever the order in which other globals
// are initialised. GetParticleRandom works the same way.
TFailure* GetParticleFailure() {
    static TFailure failure;
    return &failure;
}

TRandom& GetParticleRandom() {
    static TRandom random;
    return random;
}

namespace {

// "lt" and "fLess" share a creator, as do "le" and "fLessEqual", so the operator and the script
// call build the same kind of node.
const TParticleFunctionName kNames[] = {
    {"assign", &FAssign::Create, false},
    {"lt", &FLt::Create, false},
    {"le", &FLe::Create, false},
    {"add", &FAdd::Create, false},
    {"unm", &FUnm::Create, false},
    {"mul", &FMul::Create, false},
    {"div", &FDiv::Create, false},
    {"sub", &FSub::Create, false},
    {"index", &FIndex::Create, false},
    {"vindex", &FVIndex::Create, false},
    {"newindex", &FNewIndex::Create, false},
    {"fTimeScale", &FTimeScale::Create, true},
    {"fAge", &FAge::Create, true},
    {"fPick", &FPick::Create, true},
    {"fSelect", &FSelect::Create, true},
    {"fFade", &FFade::Create, true},
    {"fHsl", &FHSL::Create, true},
    {"fOpenCycle", &FOpenCycle::Create, true},
    {"fClosedCycle", &FClosedCycle::Create, true},
    {"fAlpha", &FAlpha::Create, true},
    {"fDebug", &FDebug::Create, true},
    {"fDistance", &FDistance::Create, true},
    {"f2dRadius", &F2dRadius::Create, true},
    {"f2dRotation", &F2dRotation::Create, true},
    {"fVec", &FVec::Create, true},
    {"fRange", &FRange::Create, true},
    {"fExpire", &FExpire::Create, true},
    {"fLess", &FLt::Create, true},
    {"fLessEqual", &FLe::Create, true},
};

}  // namespace

const TParticleFunctionName* GetParticleFunctionNames(size_t* count) {
    if (count != nullptr) *count = sizeof(kNames) / sizeof(kNames[0]);
    return kNames;
}

// The match is exact and case sensitive, and it ignores scriptFunction, so operator names are
// found too.
TParticleFunctionCreator FindParticleFunctionCreator(const TString& name) {
    for (const TParticleFunctionName& entry : kNames)
        if (std::strcmp(entry.name, name.CStr()) == 0) return entry.creator;
    return nullptr;
}

}  // namespace OC50
