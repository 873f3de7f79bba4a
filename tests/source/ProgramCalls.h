#pragma once
// What a linked x86-64 program's machine code calls, read from the program file itself: its
// functions (the symbol table), every direct call or jump to one, every call through the GOT, every
// address of one taken into a register or a stack slot (a callback, a function stored in a
// std::function), and the line table that says which source line each instruction came from. The
// reading sees what the compiler made of the source: a call behind a macro, an alias or a
// template stands as a call. A function reached only through a virtual table or an address stored
// in data has no site in code.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace programcalls {

struct TFunction {
    uint64_t start = 0;
    uint64_t size = 0;  // 0 for a shared library's function, reached through the PLT or the GOT
    std::string_view name;  // as the symbol table has it (mangled); in the program's file
};

struct TCall {
    uint64_t site = 0;  // the instruction's address
    uint32_t caller = 0;
    uint32_t callee = 0;
};

struct TLine {
    std::string file;  // as the line table names it: the folder it was compiled in, or a system path
    int line = 0;
};

// Whether the (mangled) name is of a function of namespace std: one of the C++ library's templates
// and inline functions, which a program holds instantiated (its compiled ones are the shared
// library's).
bool IsStandardLibrary(std::string_view name);

class TProgram {
public:
    TProgram();
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;
    // What is read of a program (all of it where a question is not given).
    struct TWanted {
        // Whether the lines of a source file, and the calls of the functions whose code starts in
        // it, are wanted. The C++ library's functions (namespace std) are read wherever they are.
        std::function<bool(const std::string& file)> file;
        // Whether the calls to a shared library's function are wanted.
        std::function<bool(std::string_view name)> library;
    };
    // False, with the reason in `error`, for a file that is no x86-64 ELF program or library with
    // a symbol table. Only the calls from a wanted function to a wanted one or to a wanted library
    // function are read.
    bool Read(const std::string& path, std::string& error, const TWanted& wanted = {});

    const std::vector<TFunction>& Functions() const { return m_functions; }
    // Sorted by callee.
    const std::vector<TCall>& Calls() const { return m_calls; }
    // The functions of that name (any of a function's names counts: its aliases too), or of a
    // name that starts so.
    std::vector<uint32_t> Named(std::string_view name, bool prefix = false) const;
    // The source line of the instruction at the address; line 0 where the table says nothing.
    TLine LineAt(uint64_t address) const;

private:
    static constexpr uint32_t kNoFile = 0xffffffffu;
    struct TRow {
        uint64_t address;
        uint32_t file;  // into m_files
        uint32_t line;
    };
    // A run of rows over one stretch of code, in address order.
    struct TSequence {
        uint64_t low;
        uint64_t high;
        size_t begin;
        size_t end;
    };
    class TImage;
    // The row of the address, or null.
    const struct TRow* RowAt(uint64_t address) const;
    void ReadLines(const TImage& image, const TWanted& wanted);
    void ReadCalls(const TImage& image, const TWanted& wanted, const std::function<std::string_view(size_t)>& dynamicName);

    std::unique_ptr<TImage> m_image;  // the file, mapped: the names are in it
    std::vector<TFunction> m_functions;
    std::vector<std::pair<std::string_view, uint32_t>> m_names;
    std::vector<TCall> m_calls;
    std::vector<std::string> m_files;
    std::vector<TRow> m_rows;
    std::vector<TSequence> m_sequences;  // sorted by start
};

} // namespace programcalls
