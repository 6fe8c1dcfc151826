#pragma once

// Golden values: measurements of the sound as it stands, for what no formula gives (how bright a
// space is, how far its tail wanders in pitch), kept in a small text file under tests/ and each
// compared with its own tolerance. A deliberate change of the sound rewrites them: `make golden`,
// or the test run with VESKA_WRITE_GOLDEN=1; the file's diff then shows what moved, and by how much.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace golden
{
struct Value
{
    std::string key; // no spaces: "Hall/t30_2kHz_s"
    double value;
    double tolerance; // absolute, in the value's unit
    double relative = 0.0; // and this fraction of the golden value on top
};

inline bool rewriting()
{
    const char* flag = std::getenv ("VESKA_WRITE_GOLDEN");
    return flag != nullptr && std::string (flag) == "1";
}

inline std::map<std::string, double> read (const std::string& path)
{
    std::map<std::string, double> values;
    std::ifstream in (path);
    for (std::string line; std::getline (in, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string key;
        double value = 0.0;
        if (fields >> key >> value)
            values[key] = value;
    }
    return values;
}

// Checks every measured value against the file, or, when rewriting, writes them all with the
// header (each of its lines becomes a comment).
inline void check (const std::string& path, const std::string& header, const std::vector<Value>& measured)
{
    if (rewriting())
    {
        std::ofstream out (path);
        std::istringstream lines (header);
        for (std::string line; std::getline (lines, line);)
            out << "# " << line << "\n";
        for (const auto& m : measured)
            out << m.key << " " << std::setprecision (6) << m.value << "\n";
        ASSERT_TRUE (out.good()) << "could not write " << path;
        std::cout << "rewrote " << path << "\n";
        return;
    }

    const auto expected = read (path);
    ASSERT_FALSE (expected.empty()) << "no golden values in " << path << "; `make golden` writes them";
    EXPECT_EQ (expected.size(), measured.size()) << path << " holds other values than are measured; `make golden` rewrites it";
    for (const auto& m : measured)
    {
        const auto found = expected.find (m.key);
        if (found == expected.end())
        {
            ADD_FAILURE() << m.key << " is not in " << path;
            continue;
        }
        const double allowed = m.tolerance + m.relative * std::abs (found->second);
        EXPECT_NEAR (m.value, found->second, allowed) << m.key << " (golden " << found->second << ", allowed " << allowed << ")";
    }
}
} // namespace golden
