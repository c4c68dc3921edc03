// Stands in for a Qt library in a folder a program is started from. A
// program that loads it leaves a marker file and exits with 99 before its
// main() runs, so a test sees at once that the loader searched that folder.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

__attribute__((constructor)) static void planted_library_loaded()
{
    if (const char* marker = std::getenv("HALVEMORRIN_PLANTED_MARKER")) {
        if (std::FILE* file = std::fopen(marker, "w")) {
            std::fputs("loaded\n", file);
            std::fclose(file);
        }
    }
    _exit(99);
}
