#pragma once

// The dynamic symbols a shared object defines, read from its ELF file as the dynamic linker sees
// them (what `nm -D --defined-only` lists), with their binding.

#include <juce_core/juce_core.h>

#include <cstring>
#include <elf.h>
#include <string>
#include <vector>

namespace hosted
{
struct DynamicSymbol
{
    std::string name;
    unsigned char binding; // STB_GLOBAL, STB_WEAK, STB_GNU_UNIQUE...
};

// Empty, with `error` set, when the file is not a 64-bit ELF shared object or is cut short.
inline std::vector<DynamicSymbol> definedDynamicSymbols (const juce::File& file, std::string& error)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
    {
        error = "cannot read " + file.getFullPathName().toStdString();
        return {};
    }
    const auto* data = static_cast<const char*> (bytes.getData());
    const size_t size = bytes.getSize();

    // Copies out a record at an offset the file gives, only if the file holds all of it.
    auto read = [&] (auto& record, size_t offset)
    {
        if (offset > size || size - offset < sizeof (record))
            return false;
        std::memcpy (&record, data + offset, sizeof (record));
        return true;
    };

    Elf64_Ehdr header {};
    if (! read (header, 0) || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    {
        error = "not a 64-bit ELF file";
        return {};
    }

    std::vector<DynamicSymbol> symbols;
    for (size_t i = 0; i < header.e_shnum; ++i)
    {
        Elf64_Shdr table {}, strings {};
        if (! read (table, header.e_shoff + i * header.e_shentsize))
            break;
        if (table.sh_type != SHT_DYNSYM)
            continue;
        if (! read (strings, header.e_shoff + table.sh_link * header.e_shentsize) || table.sh_entsize == 0
            || strings.sh_offset > size || size - strings.sh_offset < strings.sh_size)
            break;

        for (size_t s = 1; s < table.sh_size / table.sh_entsize; ++s) // entry 0 is the null symbol
        {
            Elf64_Sym symbol {};
            if (! read (symbol, table.sh_offset + s * table.sh_entsize) || symbol.st_name >= strings.sh_size)
                break;
            // Local entries (the section symbols arm64's linker leaves for its own relocations)
            // bind nothing outside the binary, and `nm -D` leaves them out too.
            if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_BIND (symbol.st_info) == STB_LOCAL)
                continue;
            const auto* name = data + strings.sh_offset + symbol.st_name;
            symbols.push_back ({ std::string (name, strnlen (name, strings.sh_size - symbol.st_name)), ELF64_ST_BIND (symbol.st_info) });
        }
        return symbols;
    }
    error = "no dynamic symbol table";
    return {};
}
} // namespace hosted
