/*
 * Replays the files of the corpus folder through the fuzzer's entry point as one ordinary test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>

#include "tests/document/PointsTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// The fuzzer aborts on the first broken rule; here it names the input.
TEST(CommandLineFuzzCorpus, EveryInputPassesTheFuzzerChecks)
{
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(COMMANDLINE_FUZZ_CORPUS)) {
        const std::string text = ReadFile(entry.path().string());
        // Written before the call, as nothing after an abort would run.
        std::cerr << "input " << entry.path().filename().string() << '\n';
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        ++inputs;
    }
    // An empty folder would otherwise pass without checking anything.
    EXPECT_GT(inputs, 0) << "no corpus in " << COMMANDLINE_FUZZ_CORPUS;
}
