// Draws the Quillory icon, a 64 x 64 RGBA picture, encodes it as PNG and writes it out as a C++ source
// file that defines quillory::mcp::icon_png(). Run at build time; zlib does the compression. Given
// "--png SIZE OUT.png", it draws the same picture at another size instead (the Windows icon's images).
//
// The picture: a rounded square in a violet-to-teal gradient holding a white ring (the "Q") whose tail
// is a quill nib reaching to the lower right.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The picture's own units: shapes are drawn on a 64 x 64 grid and scaled to the size asked for.
constexpr int grid = 64;

struct Rgba {
    double r, g, b, a;
};

// Coverage of a shape by 4 x 4 samples per pixel, for smooth edges; scale is grid units per pixel.
template <typename Inside> double coverage(int x, int y, double scale, Inside inside) {
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            if (inside((x + (sx + 0.5) / 4.0) * scale, (y + (sy + 0.5) / 4.0) * scale))
                ++hits;
        }
    }
    return hits / 16.0;
}

bool in_rounded_square(double x, double y) {
    constexpr double margin = 2, radius = 14;
    double lo = margin + radius, hi = grid - margin - radius;
    double dx = std::max({lo - x, 0.0, x - hi});
    double dy = std::max({lo - y, 0.0, y - hi});
    return x >= margin && x <= grid - margin && y >= margin && y <= grid - margin &&
           dx * dx + dy * dy <= radius * radius;
}

bool in_ring(double x, double y) {
    double d = std::hypot(x - 29, y - 29);
    return d >= 11 && d <= 17;
}

// The nib: a thin diamond from the ring's lower right out towards the corner.
bool in_nib(double x, double y) {
    double u = ((x - 38) + (y - 38)) / std::sqrt(2.0); // along the diagonal
    double v = ((x - 38) - (y - 38)) / std::sqrt(2.0); // across it
    if (u < -4 || u > 18)
        return false;
    double half_width = u < 4 ? (u + 4) * 0.6 : (18 - u) * 0.34;
    return std::abs(v) <= half_width;
}

Rgba over(Rgba top, Rgba bottom) {
    double a = top.a + bottom.a * (1 - top.a);
    if (a == 0)
        return {0, 0, 0, 0};
    auto mix = [&](double t, double b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

std::vector<std::uint8_t> draw(int size) {
    double scale = double(grid) / size;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double t = (x + y) / double(2 * size - 2);
            Rgba background{0.42 + (0.07 - 0.42) * t, 0.27 + (0.72 - 0.27) * t, 0.90 + (0.70 - 0.90) * t,
                            coverage(x, y, scale, in_rounded_square)};
            double mark =
                coverage(x, y, scale, [](double px, double py) { return in_ring(px, py) || in_nib(px, py); });
            Rgba pixel = over({1, 1, 1, mark}, background);
            for (double channel : {pixel.r, pixel.g, pixel.b, pixel.a})
                pixels.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255)));
        }
    }
    return pixels;
}

void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put_u32(out,
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

std::string encode_png(int size, const std::vector<std::uint8_t>& rgba) {
    std::string raw;
    for (int y = 0; y < size; ++y) {
        raw.push_back(0); // filter type None
        raw.append(reinterpret_cast<const char*>(rgba.data()) + y * size * 4, size * 4);
    }
    uLongf packed_size = compressBound(raw.size());
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                  reinterpret_cast<const Bytef*>(raw.data()), raw.size(), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packed_size);

    std::string header;
    put_u32(header, size);
    put_u32(header, size);
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter choice, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", {});
    return png;
}

bool write_file(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return bool(out);
}

// The MCP server's icon size, and the sizes a Windows icon may carry (256 is the largest Explorer shows).
constexpr int server_icon_size = 64, smallest_size = 16, largest_size = 256;

} // namespace

int main(int argc, char** argv) {
    bool png_only = argc == 4 && std::string_view(argv[1]) == "--png";
    if (!png_only && argc != 3) {
        std::fprintf(stderr, "usage: draw_icon OUT.cpp OUT.png | draw_icon --png SIZE OUT.png\n");
        return 2;
    }
    int size = server_icon_size;
    if (png_only) {
        char* end = nullptr;
        long asked = std::strtol(argv[2], &end, 10);
        if (*end != '\0' || asked < smallest_size || asked > largest_size) {
            std::fprintf(stderr, "draw_icon: the size must be %d to %d pixels\n", smallest_size,
                         largest_size);
            return 2;
        }
        size = int(asked);
    }
    std::string png = encode_png(size, draw(size));
    if (png.empty()) {
        std::fprintf(stderr, "draw_icon: compression failed\n");
        return 1;
    }
    if (!write_file(argv[argc - 1], png))
        return 1;
    if (png_only)
        return 0;

    std::ofstream source(argv[1]);
    source << "// Written by draw_icon at build time.\n#include \"mcp/icon.h\"\n\nnamespace "
              "quillory::mcp {\n\n"
              "namespace {\nconstexpr unsigned char bytes[] = {";
    for (std::size_t i = 0; i < png.size(); ++i)
        source << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(static_cast<unsigned char>(png[i]))
               << ",";
    source << "\n};\n} // namespace\n\nstd::string_view icon_png() {\n"
              "    return {reinterpret_cast<const char*>(bytes), sizeof bytes};\n}\n\n"
              "} // namespace quillory::mcp\n";
    return source ? 0 : 1;
}
