#pragma once

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <stdlib.h>

#include <gtest/gtest.h>

#include "document/PointsFile.h"

// The names of everything in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder for one test, removed with everything in it afterwards.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "halvemorrin-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

    std::vector<std::string> Names() const { return FolderNames(m_path); }

private:
    std::filesystem::path m_path;
};

inline void WriteFile(const std::string& path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<double> ReadPointsText(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> points;
    ReadPoints(in, points);
    return points;
}

// What classic-locale stream extraction of a double makes of the start of
// text: the reference the fast number reader has to agree with.
inline bool ExtractDouble(const std::string& text, double& value)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    value = 0;
    in >> value;
    return !in.fail();
}

// A program whose user reads German sets a locale with a decimal comma; the
// points file keeps its "." whatever the global C and C++ locales say.
class UnderAGermanLocale : public testing::Test {
protected:
    struct GermanPunctuation : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    void SetUp() override
    {
        m_savedCLocale = std::setlocale(LC_ALL, nullptr);
        // The real one where the system has it; the C++ side gets German
        // punctuation either way.
        m_realCLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        m_savedLocale = std::locale::global(std::locale(std::locale::classic(), new GermanPunctuation));
    }

    void TearDown() override
    {
        std::locale::global(m_savedLocale);
        std::setlocale(LC_ALL, m_savedCLocale.c_str());
    }

    std::string m_savedCLocale;
    bool m_realCLocale = false;
    std::locale m_savedLocale;
};
