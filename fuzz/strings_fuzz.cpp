// String files from arbitrary bytes, plain or compressed ("ZXML"), and lookups of what they hold:
// the first line of the input is a label and a value (split at the first tab), the rest the file.
#include "core/foundation/file_map.h"
#include "core/shell/TStringTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20))
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view line = input.substr(0, lineEnd);
    const std::string_view file = lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
    const std::size_t tab = line.find('\t');
    const std::string label(line.substr(0, tab));
    const std::string value(tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1));

    // The block must outlive its registration: keep a copy for this run.
    static std::string block;
    block.assign(file);
    OC50::RegisterMemoryFile("fuzz/strings.xml", block.data(), static_cast<unsigned>(block.size()));

    OC50::TStringTable table;
    table.LoadMain("fuzz/strings.xml");
    const OC50::TString l(label.c_str());
    const OC50::TString v(value.c_str());
    (void)table.GetString(l, v, "%%", v, "", OC50::TString("%") + l + "%");
    (void)table.GetString(v, l, "", "", "", "");
    return 0;
}
