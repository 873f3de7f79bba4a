#pragma once

// A named record the game defines through game-state commands; its fields are filled when it
// is written.

#include "core/foundation/TString.h"
#include "core/shell/TGameStateValue.h"

#include <memory>
#include <vector>

namespace OC50 {

class TMetricsData;

class TStatusBlock {
public:
    TStatusBlock() = default;
    virtual ~TStatusBlock() = default;
    TStatusBlock(const TStatusBlock&) = delete;
    TStatusBlock& operator=(const TStatusBlock&) = delete;

    const TString& GetName() const { return m_name; }
    void SetName(const TString& name) { m_name = name; }
    void Add(std::shared_ptr<TGameStateValue> value) { m_values.push_back(std::move(value)); }
    void Clear() { m_values.clear(); }
    std::size_t Size() const { return m_values.size(); }

    // The values' texts, in the order they were added.
    std::vector<TString> GetFields(const TMetricsData& data) const;

private:
    TString m_name;
    std::vector<std::shared_ptr<TGameStateValue>> m_values;
};

} // namespace OC50
