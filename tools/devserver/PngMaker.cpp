/*
 * Builds an all-black PNG in memory: the pixel rows go through one zlib stream, and the result is
 * wrapped in length-prefixed, checksummed chunks.
 */
#include "PngMaker.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace evolve::devserver {
namespace {

// Most significant byte first, as PNG requires: 258 is appended as 00 00 01 02.
void Put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xff));
}

// The length counts the data alone, while the CRC covers type and data together; type needs at
// least four characters.
void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    Put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

std::string BlankPng(unsigned width, unsigned height) {
    std::string header;
    Put32(header, width);
    Put32(header, height);
    // The explicit 5 keeps the zero bytes, where a plain C string would end.
    header +=
        std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, no filter, no interlace

    // Each row: filter byte 0, then ceil(width / 8) zero bytes. Deflated in pieces so the
    // raw image never sits in memory whole.
    const size_t rowBytes = 1 + (width + 7) / 8;
    // One buffer serves for each row, since all are identical; width 10 gives 3 bytes.
    std::vector<unsigned char> row(rowBytes, 0);
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::string packed;
    std::vector<unsigned char> out(64 * 1024);
    for (unsigned y = 0; y < height; ++y) {
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer may mean more is pending, so deflate repeats until it leaves room.
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            packed.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    return png;
}

}  // namespace evolve::devserver
