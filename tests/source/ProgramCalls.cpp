/*
 * Maps an x86-64 ELF file and turns it into tables of its functions, the source lines of its code,
 * and the calls found in its machine code. Read sorts the functions by start address, then runs
 * ReadLines, then ReadCalls; this order matters, because the call scan asks RowAt which source
 * file a function starts in. ReadCalls appends imported functions behind the sorted ones, so only
 * the leading part of m_functions can be searched by address. Function names are views into the
 * mapping, so m_image must live as long as they are used. RowAt and LineAt then answer address
 * lookups from the sorted sequences.
 */
#include "source/ProgramCalls.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace programcalls {

namespace {

// Copies with memcpy, so the offset need not be aligned. A value that does not fit whole comes
// back as all zeros: a two-byte file yields a zero ELF header, which then fails the magic test in
// Read.
template <typename T>
T Get(std::string_view bytes, size_t at) {
    T value{};
    if (at + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

// An offset outside the table gives an empty string, and a last string without its NUL runs to the
// table's end.
std::string CString(std::string_view table, size_t at) {
    if (at >= table.size())
        return {};
    const size_t end = table.find('\0', at);
    return std::string(table.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
}

// A reader of the line table's encodings; past the end it reads zeros.
class TCursor {
public:
    // The end is clamped to the bytes there are, so a length field that claims too much cannot
    // make Byte read outside the view.
    TCursor(std::string_view bytes, size_t at, size_t end) : m_bytes(bytes), m_at(at), m_end(std::min(end, bytes.size())) {}
    bool Done() const { return m_at >= m_end; }
    size_t At() const { return m_at; }
    void Seek(size_t at) { m_at = at; }
    // The position moves on even past the end. Seek may also put it beyond m_end, which is why
    // Done compares with >= and not ==.
    uint8_t Byte() { return m_at < m_end ? static_cast<uint8_t>(m_bytes[m_at++]) : (m_at++, 0); }
    // Little-endian, whatever the host's order: the bytes 34 12 give 0x1234.
    uint64_t Fixed(size_t size) {
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value |= static_cast<uint64_t>(Byte()) << (8 * i);
        return value;
    }
    // ULEB128: seven bits a byte, lowest first, with the high bit set while more follow. The bytes
    // ac 02 give 0x2c + (2 << 7) = 300.
    uint64_t Unsigned() {
        uint64_t value = 0;
        for (int shift = 0; !Done(); shift += 7) {
            const uint8_t b = Byte();
            // Bits beyond the 64th are dropped, but their bytes are still consumed, so the cursor
            // ends on the next field.
            if (shift < 64)
                value |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80))
                break;
        }
        return value;
    }
    // SLEB128: as Unsigned, but bit 0x40 of the last byte is the sign and is copied into the bits
    // above. The single byte 7f gives -1, and 80 7f gives -128.
    int64_t Signed() {
        uint64_t value = 0;
        int shift = 0;
        uint8_t b = 0;
        do {
            b = Byte();
            if (shift < 64)
                value |= static_cast<uint64_t>(b & 0x7f) << shift;
            shift += 7;
        } while ((b & 0x80) && !Done());
        // With 64 or more bits read there is nothing left to fill, and a shift by that much would
        // be undefined.
        if (shift < 64 && (b & 0x40))
            value |= ~uint64_t{0} << shift;
        return static_cast<int64_t>(value);
    }
    std::string String() {
        const size_t from = m_at;
        while (!Done() && m_bytes[m_at] != '\0')
            ++m_at;
        std::string s(m_bytes.substr(from, m_at - from));
        // Steps over the NUL, so that the next read starts on the field behind the string.
        ++m_at;
        return s;
    }

private:
    std::string_view m_bytes;
    size_t m_at;
    size_t m_end;
};

// One attribute of a directory or file entry of a version 5 line table: a text or a number.
struct TValue {
    std::string text;
    uint64_t number = 0;
};

// Reads one value and leaves the cursor right behind it. Entries carry no length of their own, so
// a form whose value is not used must still be consumed at its exact width, or the attributes
// after it are read from the wrong place. In the 64-bit format (wide) the offsets into string
// sections take 8 bytes instead of 4.
TValue ReadForm(TCursor& in, uint64_t form, bool wide, std::string_view lineStrings) {
    TValue v;
    switch (form) {
    case 0x08:  // DW_FORM_string
        v.text = in.String();
        break;
    case 0x1f:  // DW_FORM_line_strp
        v.text = CString(lineStrings, in.Fixed(wide ? 8 : 4));
        break;
    case 0x0e:  // DW_FORM_strp, into .debug_str: names no file a compiler here writes
        in.Fixed(wide ? 8 : 4);
        break;
    case 0x0f:  // DW_FORM_udata
        v.number = in.Unsigned();
        break;
    case 0x0b:  // DW_FORM_data1, 2, 4, 8
        v.number = in.Fixed(1);
        break;
    case 0x05:
        v.number = in.Fixed(2);
        break;
    case 0x06:
        v.number = in.Fixed(4);
        break;
    case 0x07:
        v.number = in.Fixed(8);
        break;
    case 0x1e:  // DW_FORM_data16 (an MD5)
        in.Fixed(8);
        in.Fixed(8);
        break;
    case 0x09: {  // DW_FORM_block
        const uint64_t n = in.Unsigned();
        in.Seek(in.At() + n);
        break;
    }
    default:
        break;
    }
    return v;
}

// An absolute name stands alone, as does one without a folder: "src" and "a.cpp" give "src/a.cpp",
// while "/usr/a.h" stays as it is.
std::string Joined(const std::string& folder, const std::string& name) {
    if (name.empty() || name[0] == '/' || folder.empty())
        return name;
    return folder + "/" + name;
}

// The addresses that name something (a function's start, a PLT entry, a GOT slot) and what each
// names. Most bytes that look like an instruction naming an address name none: the range of the
// addresses turns most of them away before a search.
class TTargets {
public:
    explicit TTargets(std::vector<std::pair<uint64_t, uint32_t>> entries) : m_entries(std::move(entries)) {
        std::sort(m_entries.begin(), m_entries.end());
    }
    // On a miss index is left untouched, so lookups in several tables can be chained with || on
    // the same variable.
    bool Find(uint64_t address, uint32_t& index) const {
        if (m_entries.empty() || address < m_entries.front().first || address > m_entries.back().first)
            return false;
        // Index 0 is the lowest possible second member, so the search lands on the first entry of
        // this address and not behind it.
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), std::make_pair(address, uint32_t{0}));
        if (it == m_entries.end() || it->first != address)
            return false;
        index = it->second;
        return true;
    }

private:
    std::vector<std::pair<uint64_t, uint32_t>> m_entries;
};

} // namespace

// The program file mapped whole, and its sections by name.
class TProgram::TImage {
public:
    ~TImage() {
        if (m_data)
            munmap(const_cast<char*>(m_data), m_size);
    }
    // An empty file counts as a failure: it is not mapped, since mmap refuses a length of zero.
    bool Open(const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            void* data = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) {
                m_data = static_cast<const char*>(data);
                m_size = static_cast<size_t>(st.st_size);
            }
        }
        // The mapping stays valid after its descriptor is closed.
        close(fd);
        return m_data != nullptr;
    }
    std::string_view Bytes() const { return {m_data, m_size}; }
    // Gives an empty view for a null section, so the result of Named can be passed straight in,
    // and for SHT_NOBITS, which has no bytes in the file. The size is compared with what remains
    // behind the offset, so that no sum can overflow: in a file of 100 bytes, offset 90 with size
    // 20 fails as 20 > 10.
    std::string_view Contents(const Elf64_Shdr* section) const {
        if (!section || section->sh_type == SHT_NOBITS || section->sh_offset > m_size ||
            section->sh_size > m_size - section->sh_offset)
            return {};
        return {m_data + section->sh_offset, section->sh_size};
    }
    // Returns the first section of that name. The pointer goes into the sections vector, so it
    // holds only once Read has finished filling it, and it can be compared with the addresses of
    // other elements.
    const Elf64_Shdr* Named(const char* name) const {
        for (size_t i = 0; i < sections.size(); ++i)
            if (names[i] == name)
                return &sections[i];
        return nullptr;
    }

    // Filled by Read; names[i] belongs to sections[i], so both must grow together.
    std::vector<Elf64_Shdr> sections;
    std::vector<std::string> names;

private:
    const char* m_data = nullptr;
    size_t m_size = 0;
};

// Defined where TImage is complete, since a std::unique_ptr needs the whole type to delete what it
// owns.
TProgram::TProgram() = default;
TProgram::~TProgram() = default;

// Fails, with error set, for a file that is no x86-64 ELF program or library or has no .symtab.
// Missing line information is no failure: no sequences result, and with a wanted.file filter no
// function with a size is then selected. The tables are only appended to, so each file takes a
// fresh object.
bool TProgram::Read(const std::string& path, std::string& error, const TWanted& wanted) {
    m_image = std::make_unique<TImage>();
    TImage& image = *m_image;
    // A file that cannot be opened gets a zero header, which fails the magic test below, so one
    // message serves both cases.
    const auto header = image.Open(path) ? Get<Elf64_Ehdr>(image.Bytes(), 0) : Elf64_Ehdr{};
    // The section entry size must match because the loop below steps by sizeof(Elf64_Shdr).
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_machine != EM_X86_64 || (header.e_type != ET_EXEC && header.e_type != ET_DYN) ||
        header.e_shentsize != sizeof(Elf64_Shdr)) {
        error = path + " is no x86-64 ELF program or library";
        return false;
    }
    for (size_t i = 0; i < header.e_shnum; ++i)
        image.sections.push_back(Get<Elf64_Shdr>(image.Bytes(), header.e_shoff + i * sizeof(Elf64_Shdr)));
    // With a bad index every section name is empty, Named finds nothing, and Read ends at the
    // missing symbol table.
    const std::string_view sectionNames =
        header.e_shstrndx < image.sections.size() ? image.Contents(&image.sections[header.e_shstrndx]) : std::string_view();
    for (const Elf64_Shdr& s : image.sections)
        image.names.push_back(CString(sectionNames, s.sh_name));
    const Elf64_Shdr* symtab = image.Named(".symtab");
    // A symbol table's sh_link is the index of the string section that holds its names.
    if (!symtab || symtab->sh_link >= image.sections.size()) {
        error = path + " has no symbol table";
        return false;
    }
    // The names stay in the mapped file, which the program keeps.
    const std::string_view strings = image.Contents(&image.sections[symtab->sh_link]);
    const Elf64_Shdr* dynsym = image.Named(".dynsym");
    const std::string_view dynamicStrings =
        dynsym && dynsym->sh_link < image.sections.size() ? image.Contents(&image.sections[dynsym->sh_link]) : std::string_view();
    // Returns a view, not a copy. For a name without a NUL find gives npos, which min turns into
    // the table's end.
    auto nameIn = [](std::string_view table, size_t at) {
        if (at >= table.size())
            return std::string_view();
        return table.substr(at, std::min(table.find('\0', at), table.size()) - at);
    };
    auto name = [&](size_t at, bool dynamic) { return nameIn(dynamic ? dynamicStrings : strings, at); };

    // The functions with code, one entry an address (under one of its names).
    const std::string_view symbols = image.Contents(symtab);
    // Undefined symbols are left out here; ReadCalls finds the imported functions through their
    // GOT slots.
    auto isFunction = [](const Elf64_Sym& sym) {
        const unsigned type = ELF64_ST_TYPE(sym.st_info);
        return (type == STT_FUNC || type == STT_GNU_IFUNC) && sym.st_shndx != SHN_UNDEF && sym.st_value != 0;
    };
    // A first pass only counts, so that the vector is allocated once.
    size_t count = 0;
    for (size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.size(); at += sizeof(Elf64_Sym))
        count += isFunction(Get<Elf64_Sym>(symbols, at));
    m_functions.reserve(count);
    for (size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.size(); at += sizeof(Elf64_Sym)) {
        const auto sym = Get<Elf64_Sym>(symbols, at);
        if (isFunction(sym))
            m_functions.push_back({sym.st_value, sym.st_size, name(sym.st_name, false)});
    }
    std::sort(m_functions.begin(), m_functions.end(), [](const TFunction& a, const TFunction& b) { return a.start < b.start; });
    // Folds aliases in place: entries at one address become one, with the largest of their sizes.
    // Starts 0x10 (size 0), 0x10 (size 32) and 0x40 leave two entries, the first of size 32. Which
    // alias gives the name is open, since the sort compares starts alone.
    size_t kept = 0;
    for (size_t i = 0; i < m_functions.size(); ++i) {
        if (kept > 0 && m_functions[kept - 1].start == m_functions[i].start)
            m_functions[kept - 1].size = std::max(m_functions[kept - 1].size, m_functions[i].size);
        else
            m_functions[kept++] = m_functions[i];
    }
    m_functions.resize(kept);
    ReadLines(image, wanted);
    // ET_DYN also marks position-independent executables, so their own names are matched against
    // the PLT slots as a library's are.
    ReadCalls(image, wanted, header.e_type == ET_DYN, [&](size_t at) { return name(at, true); });
    return true;
}

// Runs each unit's line number program and stores the rows by sequence, a run of code with rising
// addresses. A sequence records its address range and the indices of its rows in m_rows, so the
// rows themselves must not be reordered afterwards.
void TProgram::ReadLines(const TImage& image, const TWanted& wanted) {
    const std::string_view lines = image.Contents(image.Named(".debug_line"));
    const std::string_view lineStrings = image.Contents(image.Named(".debug_line_str"));
    // Only the rows of the wanted files are kept; where the code goes on in another file, a row
    // without a file marks the end of theirs.
    std::unordered_map<std::string, uint32_t> fileIds;
    std::vector<char> fileWanted;
    std::vector<char> fileMakesUnit;
    // Gives a path one id across all units, its index in m_files. The two filters are asked once,
    // when the path is first seen, and an unset filter accepts everything.
    auto fileId = [&](const std::string& path) {
        const auto [it, added] = fileIds.emplace(path, static_cast<uint32_t>(m_files.size()));
        if (added) {
            m_files.push_back(path);
            fileWanted.push_back(!wanted.file || wanted.file(path));
            fileMakesUnit.push_back(!wanted.unit || wanted.unit(path));
        }
        return it->second;
    };
    size_t unit = 0;
    while (unit + 4 <= lines.size()) {
        TCursor in(lines, unit, lines.size());
        uint64_t length = in.Fixed(4);
        // A first length of 0xffffffff marks the 64-bit format; the real length follows in 8
        // bytes.
        const bool wide = length == 0xffffffffu;
        if (wide)
            length = in.Fixed(8);
        const size_t end = in.At() + length;
        // Without a usable length the next unit cannot be found, so reading stops here instead of
        // skipping one unit.
        if (length == 0 || end > lines.size())
            break;
        // Moved on before the header is parsed, so that each continue below goes to the next unit.
        unit = end;
        TCursor u(lines, in.At(), end);
        const unsigned version = static_cast<unsigned>(u.Fixed(2));
        if (version < 2 || version > 5)
            continue;
        if (version >= 5) {
            u.Byte();  // address size
            u.Byte();  // segment selector size
        }
        const uint64_t headerLength = u.Fixed(wide ? 8 : 4);
        // The header length counts from behind its own field, so the program's start does not
        // depend on how far the tables below are read.
        const size_t program = u.At() + headerLength;
        const unsigned minLength = u.Byte();
        if (version >= 4)
            u.Byte();  // operations per instruction
        u.Byte();      // default is_stmt
        const int lineBase = static_cast<int8_t>(u.Byte());
        const unsigned lineRange = u.Byte();
        const unsigned opcodeBase = u.Byte();
        // lineRange is a divisor in the special opcodes' arithmetic.
        if (lineRange == 0 || opcodeBase == 0)
            continue;
        // How many arguments each standard opcode takes, by opcode; it lets the loop skip opcodes
        // it does not handle. Slot 0 is unused, as 0 introduces the extended opcodes.
        std::vector<uint8_t> argCounts(opcodeBase, 0);
        for (unsigned i = 1; i < opcodeBase; ++i)
            argCounts[i] = u.Byte();
        std::vector<uint32_t> files;  // by the table's own index
        if (version >= 5) {
            using TEntry = std::vector<std::pair<uint64_t, TValue>>;
            // A version 5 table describes itself: pairs of kind and form, a count, then the
            // entries in that form. It is called twice and each call moves the cursor on, so the
            // folders must be read before the files.
            auto entries = [&] {
                std::vector<TEntry> out;
                std::vector<std::pair<uint64_t, uint64_t>> format(u.Byte());
                for (auto& f : format) {
                    f.first = u.Unsigned();
                    f.second = u.Unsigned();
                }
                const uint64_t count = u.Unsigned();
                // The Done test ends the loop when the count claims more entries than the unit
                // holds.
                for (uint64_t i = 0; i < count && !u.Done(); ++i) {
                    out.emplace_back();
                    for (const auto& [kind, form] : format)
                        out.back().emplace_back(kind, ReadForm(u, form, wide, lineStrings));
                }
                return out;
            };
            std::vector<std::string> folders;
            for (const TEntry& entry : entries()) {
                folders.emplace_back();
                for (const auto& [kind, value] : entry)
                    if (kind == 1)  // DW_LNCT_path
                        folders.back() = value.text;
            }
            for (const TEntry& entry : entries()) {
                std::string name;
                uint64_t folder = 0;
                for (const auto& [kind, value] : entry) {
                    if (kind == 1)
                        name = value.text;
                    else if (kind == 2)  // DW_LNCT_directory_index
                        folder = value.number;
                }
                files.push_back(fileId(Joined(folder < folders.size() ? folders[folder] : "", name)));
            }
        } else {
            std::vector<std::string> folders{""};  // the compilation's folder, which the table does not name
            for (std::string folder = u.String(); !folder.empty(); folder = u.String())
                folders.push_back(folder);
            files.push_back(kNoFile);  // indices start at 1
            for (std::string name = u.String(); !name.empty(); name = u.String()) {
                const uint64_t folder = u.Unsigned();
                // The modification time and the file length, read only to reach the next entry.
                u.Unsigned();
                u.Unsigned();
                files.push_back(fileId(Joined(folder < folders.size() ? folders[folder] : "", name)));
            }
        }
        // A unit of none of the wanted files (the engine's, the game's) is passed unread.
        if (std::none_of(files.begin(), files.end(), [&](uint32_t id) { return id != kNoFile && fileMakesUnit[id]; }))
            continue;

        TCursor p(lines, program, end);
        // The state machine's starting values, set again after each end of sequence.
        uint64_t address = 0;
        uint64_t file = 1;
        int64_t line = 1;
        size_t begin = m_rows.size();
        bool anyWanted = false;
        // Adds a row for the current state. Rows of unwanted files shrink to one gap row: with
        // only A wanted, the files A, B, B, A store A, gap, A. A sequence's first row is stored
        // even when it is a gap, because m_rows[begin] supplies the sequence's low address.
        auto emit = [&] {
            const uint32_t id = file < files.size() ? files[file] : kNoFile;
            if (id != kNoFile && fileWanted[id]) {
                m_rows.push_back({address, id, static_cast<uint32_t>(std::max<int64_t>(line, 0))});
                anyWanted = true;
            } else if (m_rows.size() == begin || m_rows.back().file != kNoFile) {
                m_rows.push_back({address, kNoFile, 0});
            }
        };
        while (!p.Done()) {
            const uint8_t op = p.Byte();
            if (op >= opcodeBase) {
                // A special opcode moves address and line at once and adds a row. With opcodeBase
                // 13, lineBase -5 and lineRange 14, opcode 75 gives adjusted 62: the address grows
                // by 62 / 14 = 4 units of minLength and the line by -5 + 62 % 14 = 1.
                const unsigned adjusted = op - opcodeBase;
                address += (adjusted / lineRange) * minLength;
                line += lineBase + static_cast<int>(adjusted % lineRange);
                emit();
                continue;
            }
            switch (op) {
            case 0: {  // an extended opcode
                const uint64_t size = p.Unsigned();
                // The size covers the sub-opcode and its operands, so seeking to next passes over
                // sub-opcodes that are not handled.
                const size_t next = p.At() + size;
                const uint8_t sub = size ? p.Byte() : 0;
                // The end address gets no row; it becomes the sequence's exclusive upper bound. A
                // sequence without a wanted row is dropped by cutting m_rows back to begin.
                if (sub == 1) {  // DW_LNE_end_sequence
                    // A section the linker dropped keeps its rows at address 0, where no code is.
                    if (anyWanted && m_rows[begin].address != 0 && m_rows[begin].address < address)
                        m_sequences.push_back({m_rows[begin].address, address, begin, m_rows.size()});
                    else
                        m_rows.resize(begin);
                    begin = m_rows.size();
                    anyWanted = false;
                    address = 0;
                    file = 1;
                    line = 1;
                } else if (sub == 2) {  // DW_LNE_set_address
                    // The size includes the sub-opcode byte, so a size of 9 leaves an address of 8
                    // bytes.
                    address = p.Fixed(size - 1);
                }
                p.Seek(next);
                break;
            }
            case 1:  // DW_LNS_copy
                emit();
                break;
            case 2:  // DW_LNS_advance_pc
                address += p.Unsigned() * minLength;
                break;
            case 3:  // DW_LNS_advance_line
                line += p.Signed();
                break;
            case 4:  // DW_LNS_set_file
                file = p.Unsigned();
                break;
            case 8:  // DW_LNS_const_add_pc
                // Advances the address as special opcode 255 would, but leaves the line alone and
                // adds no row.
                address += ((255 - opcodeBase) / lineRange) * minLength;
                break;
            case 9:  // DW_LNS_fixed_advance_pc
                // This operand is a plain two-byte number that is not scaled by minLength.
                address += p.Fixed(2);
                break;
            default:
                for (unsigned i = 0; i < argCounts[op]; ++i)
                    p.Unsigned();
                break;
            }
        }
        m_rows.resize(begin);  // a sequence the unit did not end
    }
    // RowAt searches the sequences by their low address. Their rows can stay in place, as they are
    // referred to by index.
    std::sort(m_sequences.begin(), m_sequences.end(), [](const TSequence& a, const TSequence& b) { return a.low < b.low; });
}

// Works in stages that build on each other: name the imported functions and their PLT entries,
// build the address lookups, choose the wanted functions, scan their code, and group the calls
// found by callee.
void TProgram::ReadCalls(const TImage& image, const TWanted& wanted, bool library,
                         const std::function<std::string_view(size_t)>& dynamicName) {
    // Taken before imports are appended. Entries below this index are sorted by start and the ones
    // behind it have start 0, so address searches must stop here.
    const auto defined = static_cast<std::ptrdiff_t>(m_functions.size());

    // The shared libraries' functions: each GOT slot the dynamic linker fills with one, and each
    // PLT entry that jumps through such a slot. A name the program defines itself (a library's
    // own function called through its PLT) is that function.
    std::unordered_map<uint64_t, uint32_t> bySlot;
    std::unordered_map<uint64_t, uint32_t> byStub;
    std::vector<std::pair<uint64_t, std::string_view>> slots;
    const Elf64_Shdr* dynsym = image.Named(".dynsym");
    if (dynsym) {
        const std::string_view symbols = image.Contents(dynsym);
        for (const Elf64_Shdr& s : image.sections) {
            if (s.sh_type != SHT_RELA || s.sh_link >= image.sections.size() || &image.sections[s.sh_link] != dynsym)
                continue;
            const std::string_view relocations = image.Contents(&s);
            for (size_t at = 0; at + sizeof(Elf64_Rela) <= relocations.size(); at += sizeof(Elf64_Rela)) {
                const auto rela = Get<Elf64_Rela>(relocations, at);
                const uint32_t type = ELF64_R_TYPE(rela.r_info);
                if (type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT)
                    continue;
                const auto sym = Get<Elf64_Sym>(symbols, ELF64_R_SYM(rela.r_info) * sizeof(Elf64_Sym));
                const unsigned symType = ELF64_ST_TYPE(sym.st_info);
                const std::string_view name = dynamicName(sym.st_name);
                // STT_NOTYPE is let through beside the function types, while a data object's slot,
                // of type STT_OBJECT, is not.
                if ((symType == STT_FUNC || symType == STT_GNU_IFUNC || symType == STT_NOTYPE) && !name.empty())
                    slots.emplace_back(rela.r_offset, name);
            }
        }
    }
    // From an imported name to its index in m_functions; ~0 means that none is assigned yet.
    std::unordered_map<std::string_view, uint32_t> named;
    for (const auto& entry : slots)
        named.emplace(entry.second, ~uint32_t{0});
    // A program calls its own functions directly; a library may call them through its PLT.
    for (uint32_t index = 0; library && index < m_functions.size(); ++index) {
        const auto it = named.find(m_functions[index].name);
        // The first function of a name keeps it, even when several share it.
        if (it != named.end() && it->second == ~uint32_t{0})
            it->second = index;
    }
    for (const auto& [slot, name] : slots) {
        // Slots of the same name share one entry. An import is stored with start 0 and size 0, and
        // the size is what the selection below goes by.
        uint32_t& index = named[name];
        if (index == ~uint32_t{0}) {
            index = static_cast<uint32_t>(m_functions.size());
            m_functions.push_back({0, 0, name});
        }
        bySlot.emplace(slot, index);
    }
    for (size_t i = 0; i < image.sections.size(); ++i) {
        if (image.names[i] != ".plt" && image.names[i] != ".plt.sec" && image.names[i] != ".plt.got")
            continue;
        const Elf64_Shdr& s = image.sections[i];
        const std::string_view code = image.Contents(&s);
        const uint64_t entry = s.sh_entsize ? s.sh_entsize : 16;
        // Looks for ff 25, a jmp through a RIP-relative slot, at every offset, since other
        // instructions may come before it in an entry.
        for (size_t at = 0; at + 6 <= code.size(); ++at) {
            if (static_cast<uint8_t>(code[at]) != 0xff || static_cast<uint8_t>(code[at + 1]) != 0x25)
                continue;
            // The displacement counts from the end of the 6-byte instruction: a jmp at 0x1020 with
            // displacement 0x2fe2 uses the slot at 0x1026 + 0x2fe2 = 0x4008.
            const auto it = bySlot.find(s.sh_addr + at + 6 + static_cast<int64_t>(Get<int32_t>(code, at + 2)));
            // Callers aim at the entry's start, not at the jmp inside it, so the offset is rounded
            // down: with entries of 16 bytes, 0x24 becomes 0x20.
            if (it != bySlot.end())
                byStub.emplace(s.sh_addr + at - at % entry, it->second);
        }
    }

    std::vector<std::pair<uint64_t, uint32_t>> starts;
    starts.reserve(static_cast<size_t>(defined));
    for (uint32_t i = 0; i < static_cast<uint32_t>(defined); ++i)
        starts.emplace_back(m_functions[i].start, i);
    // Slots get a lookup apart from functions and stubs, because an instruction that goes through
    // a slot must not match a code address, nor the reverse.
    const TTargets functionAt(std::move(starts));
    const TTargets stubAt({byStub.begin(), byStub.end()});
    const TTargets slotAt({bySlot.begin(), bySlot.end()});

    // The functions whose calls are read, and the ones calls to which are.
    std::vector<char> wantedFiles(m_files.size(), 0);  // 0: not asked yet, 1: wanted, 2: not
    std::vector<char> wantedFunctions(m_functions.size(), 0);
    for (size_t i = 0; i < m_functions.size(); ++i) {
        const TFunction& f = m_functions[i];
        // Imports have size 0 and are chosen by name; a defined symbol of size 0 goes the same
        // way.
        if (f.size == 0) {
            wantedFunctions[i] = !wanted.library || wanted.library(f.name);
            continue;
        }
        if (!wanted.file) {
            wantedFunctions[i] = 1;
            continue;
        }
        // Asks for the file at the function's first address. A function without line information
        // there stays unwanted.
        const TRow* row = RowAt(f.start);
        if (!row || row->file >= m_files.size())
            continue;
        if (wantedFiles[row->file] == 0)
            wantedFiles[row->file] = wanted.file(m_files[row->file]) ? 1 : 2;
        wantedFunctions[i] = wantedFiles[row->file] == 1;
    }

    // Each wanted function's code, looked at byte by byte for the instructions that name a
    // function: call and jmp rel32; call and jmp through a GOT slot; lea and mov of a RIP-relative
    // address; mov of an absolute address into a register or a stack slot (code that is not
    // position-independent takes a function's address so). A byte that only looks like one must
    // also land exactly on a function's start, a PLT entry or a GOT slot.
    for (const Elf64_Shdr& s : image.sections) {
        if (s.sh_type != SHT_PROGBITS || !(s.sh_flags & SHF_EXECINSTR))
            continue;
        const std::string_view code = image.Contents(&s);
        const uint64_t base = s.sh_addr;
        const auto end = m_functions.begin() + defined;
        // Only the defined functions are searched, as the imports behind them would break the
        // order.
        const auto first = std::lower_bound(m_functions.begin(), end, base,
                                            [](const TFunction& f, uint64_t a) { return f.start < a; });
        for (auto f = first; f != end && f->start < base + code.size(); ++f) {
            const auto caller = static_cast<uint32_t>(f - m_functions.begin());
            if (f->size == 0 || !wantedFunctions[caller])
                continue;
            // A function's own address in its code is no call (the address sanitizer notes it in
            // each frame).
            auto add = [&](size_t at, uint64_t target, bool slot) {
                uint32_t index = 0;
                // The caller was checked in the loop outside; here the callee must be wanted too,
                // which for an import means that wanted.library accepted its name. A direct target
                // is tried as a function's start first, then as a PLT entry.
                if ((slot ? slotAt.Find(target, index) : functionAt.Find(target, index) || stubAt.Find(target, index)) &&
                    index != caller && wantedFunctions[index])
                    m_calls.push_back({base + at, caller, index});
            };
            // RIP-relative operands count from the next instruction, hence the whole length is
            // added, while field says where the displacement lies. A call e8 at 0x1000 with
            // displacement 0x20 reaches 0x1025.
            auto relative = [&](size_t at, size_t field, size_t length) {
                return base + at + length + static_cast<int64_t>(Get<int32_t>(code, at + field));
            };
            // Offsets into the section. The start is at or above base by the search, and the end
            // is clamped in case a symbol's size runs past the section.
            const size_t from = f->start - base;
            const size_t to = std::min<size_t>(from + f->size, code.size());
            for (size_t i = from; i < to; ++i) {
                const uint8_t b = static_cast<uint8_t>(code[i]);
                // Beyond the section's end a zero stands in, which fits none of the two- and
                // three-byte patterns below.
                const uint8_t b1 = i + 1 < code.size() ? static_cast<uint8_t>(code[i + 1]) : 0;
                const uint8_t b2 = i + 2 < code.size() ? static_cast<uint8_t>(code[i + 2]) : 0;
                if (b == 0xe8 || b == 0xe9) {
                    add(i, relative(i, 1, 5), false);
                } else if (b == 0xff && (b1 == 0x15 || b1 == 0x25)) {
                    add(i, relative(i, 2, 6), true);
                } else if ((b == 0x48 || b == 0x4c) && (b1 == 0x8d || b1 == 0x8b) && (b2 & 0xc7) == 0x05) {
                    // lea (8d) yields the address itself, whereas mov (8b) loads from it, so only
                    // mov is looked up among the slots. The mask ignores the register bits of the
                    // ModRM byte: 05 and 3d both pass as RIP-relative.
                    add(i, relative(i, 3, 7), b1 == 0x8b);
                } else if (b >= 0xb8 && b <= 0xbf) {
                    // The immediate is the absolute address itself, read as unsigned, so nothing
                    // is added to it.
                    add(i, Get<uint32_t>(code, i + 1), false);
                } else if (b == 0xc7) {
                    // mov imm32 into a register, [rbp+disp8], [rsp+disp8] or [rbp+disp32].
                    if ((b1 & 0xf8) == 0xc0)
                        add(i, Get<uint32_t>(code, i + 2), false);
                    else if (b1 == 0x45)
                        add(i, Get<uint32_t>(code, i + 3), false);
                    else if (b1 == 0x44 && b2 == 0x24)
                        add(i, Get<uint32_t>(code, i + 4), false);
                    else if (b1 == 0x85)
                        add(i, Get<uint32_t>(code, i + 6), false);
                }
            }
        }
    }
    // By callee, each callee's calls in the order they were found.
    std::vector<size_t> first(m_functions.size() + 1, 0);
    // A counting sort. Counts go one place up, so that the running sum leaves each callee's first
    // position: callees 2, 0, 2 count as 0 1 0 2 and sum to 0 1 1 3, so callee 0 starts at 0 and
    // callee 2 at 1.
    for (const TCall& call : m_calls)
        ++first[call.callee + 1];
    for (size_t i = 1; i < first.size(); ++i)
        first[i] += first[i - 1];
    std::vector<TCall> byCallee(m_calls.size());
    // Each placement moves its callee's position on, which keeps the calls in the order found;
    // afterwards first no longer holds the starting positions.
    for (const TCall& call : m_calls)
        byCallee[first[call.callee]++] = call;
    m_calls = std::move(byCallee);
}

// Finds the last sequence that starts at or before the address, then the last row in it that does.
// With rows at 0x10, 0x18 and 0x20, address 0x1a gives the row at 0x18. Returns null between
// sequences, but inside one it may return a gap row, so callers must check its file before using
// it as an index.
const TProgram::TRow* TProgram::RowAt(uint64_t address) const {
    auto sequence = std::upper_bound(m_sequences.begin(), m_sequences.end(), address,
                                     [](uint64_t a, const TSequence& s) { return a < s.low; });
    if (sequence == m_sequences.begin())
        return nullptr;
    --sequence;
    // high is exclusive: it is the first address behind the sequence's code.
    if (address >= sequence->high)
        return nullptr;
    const auto rowsEnd = m_rows.begin() + static_cast<std::ptrdiff_t>(sequence->end);
    auto row = std::upper_bound(m_rows.begin() + static_cast<std::ptrdiff_t>(sequence->begin), rowsEnd, address,
                                [](uint64_t a, const TRow& r) { return a < r.address; });
    return &*--row;  // the sequence's first row is at its low address
}

// An address outside the kept sequences, or in a gap between wanted rows, gives a default TLine.
TLine TProgram::LineAt(uint64_t address) const {
    const TRow* row = RowAt(address);
    if (!row || row->file >= m_files.size())
        return {};
    return {m_files[row->file], static_cast<int>(row->line)};
}

} // namespace programcalls
