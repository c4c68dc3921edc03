// halvemorrin-fit: the adjustment of the program without its window, for
// scripts and batches. Everything is in RunFitCommand.
#include <iostream>
#include <string>
#include <vector>

#include "cli/FitCommand.h"

int main(int argc, char** argv)
{
    // The streams are all this program writes with; a large report or
    // JSON object is written much faster without the C stdio lock step.
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return RunFitCommand(arguments, std::cin, std::cout, std::cerr);
}
