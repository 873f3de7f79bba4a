/*
 * Gives messages a class identity and lets a derived message be refilled in place; the class id is
 * the address of Create, so a type test is a single pointer comparison.
 */
#include "core/windows/TMessage.h"

namespace OC50 {

TMessage* TMessage::Create() {
    return new TMessage(kGeneric, TString(), 0);
}

TClassId TMessage::ClassId() {
    return reinterpret_cast<TClassId>(&TMessage::Create);
}

TMessage::TMessage(int type, const TString& name, std::uintptr_t data) : mType(type), mName(name), mData(data) {}

TMessage::~TMessage() = default;

const char* TMessage::GetClassName() const {
    return "TMessage";
}

bool TMessage::IsKindOf(TClassId id) const {
    return id == ClassId();
}

bool TMessage::IsA(TClassId id) const {
    return id == ClassId();
}

// The script round is left as it was.
void TMessage::Assign(int type, const TString& name, std::uintptr_t data) {
    mType = type;
    mName = name;
    mData = data;
}

} // namespace OC50
