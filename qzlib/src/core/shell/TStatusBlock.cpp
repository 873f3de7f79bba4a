/*
 * Turns a block's values into texts by asking each one in turn with the same data.
 */
#include "core/shell/TStatusBlock.h"

namespace OC50 {

std::vector<TString> TStatusBlock::GetFields(const TMetricsData& data) const {
    std::vector<TString> fields;
    fields.reserve(m_values.size());
    for (const auto& value : m_values)
        fields.push_back(value->GetText(data));
    return fields;
}

} // namespace OC50
