/*
 * Turns short cell lists into the JSON text of one feed entry by plain concatenation, without
 * escaping the id; the caller adds the outer array brackets.
 */
#include "PuzzleWorld.h"

#include <sstream>

namespace evolve::test {

namespace {
// "1,0 2,3" becomes [{"row":1,"column":0},{"row":2,"column":3}], and an empty list becomes [].
std::string Cells(const std::string& list) {
    std::istringstream in(list);
    std::string cell, out;
    while (in >> cell) {
        size_t comma = cell.find(',');
        if (!out.empty()) out += ",";
        out += R"({"row":)" + cell.substr(0, comma) + R"(,"column":)" + cell.substr(comma + 1) + "}";
    }
    return "[" + out + "]";
}
}  // namespace

std::string OneLevel(const std::string& board, const std::vector<std::string>& pieces,
                     int number, const std::string& id) {
    std::string p;
    for (const std::string& piece : pieces) {
        if (!p.empty()) p += ",";
        p += R"({"indices":)" + Cells(piece) + "}";
    }
    return R"({"id":")" + id + R"(","level":)" + std::to_string(number) +
           R"(,"puzzle":{"indices":)" + Cells(board) + R"(},"pieces":[)" + p + "]}";
}

}  // namespace evolve::test
