/*
 * Reads a description file through a TComprStream and returns its lines in file order, with ASCII
 * letters lower-cased.
 */
#include "describe/catalogue.h"
#include "store/stream.h"
#include "store/text1251.h"

namespace eb {

std::vector<std::string> ReadDescriptionLines(const std::string& path) {
    TComprStream stream(path);
    std::vector<std::string> lines;
    std::string line;
    while (ReadTextLine(stream, line)) lines.push_back(AsciiLower(line));
    return lines;
}

}  // namespace eb
