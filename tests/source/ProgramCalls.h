#pragma once
// What a linked x86-64 program's machine code calls, read from the program file itself: its
// functions (the symbol table), every direct call or jump to one, every call through the GOT, every
// address of one taken into a register or a stack slot (a callback, a function stored in a
// std::function), and the line table that says which source line each instruction came from. The
// reading sees what the compiler made of the source: a call behind a macro, an alias or a
// template stands as a call. A function reached only through a virtual table or an address stored
// in data has no site in code.
#include <cstdint>
#include <deque>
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

class TProgram {
public:
    TProgram();
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;
    // What is read of a program (all of it where a question is not given). Only what is asked is
    // touched: a program's own names and lines run to tens of megabytes.
    struct TWanted {
        // Whether a compilation's lines are read, by the files it names (a test's source).
        std::function<bool(const std::string& file)> unit;
        // Whether the lines of a source file, and the calls of the functions whose code starts in
        // it, are wanted.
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
    void ReadCalls(const TImage& image, const TWanted& wanted, bool library,
                   const std::function<std::string_view(size_t)>& dynamicName);

    std::unique_ptr<TImage> m_image;  // the file, mapped: the names are in it
    std::vector<TFunction> m_functions;
    std::vector<TCall> m_calls;
    std::vector<std::string> m_files;
    std::deque<TRow> m_rows;  // grows in pieces: a program's rows run to millions
    std::vector<TSequence> m_sequences;  // sorted by start
};

} // namespace programcalls
