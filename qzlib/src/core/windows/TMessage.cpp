#include "core/windows/TMessage.h"

namespace OC50 {

TClassId TMessage::ClassId() {
    return reinterpret_cast<TClassId>(&TMessage::ClassId);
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
    return IsKindOf(id);
}

} // namespace OC50
