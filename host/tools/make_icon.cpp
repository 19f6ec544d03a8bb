// Build tool: draws the workspace's brand mark (a rounded square in a "primary" gradient
// with the letter "Z") into a Windows icon of ten sizes, 16 to 256 pixels.
// Usage: make_icon <theme-default.json> <out.ico>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

struct Rgb {
    double r, g, b;
};

Rgb parseHex(const std::string& text) {
    const unsigned long v = std::stoul(text.substr(1, 6), nullptr, 16);
    return {double((v >> 16) & 255), double((v >> 8) & 255), double(v & 255)};
}

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Inside a square of side s with corners rounded by radius r.
bool inRoundedSquare(double x, double y, double s, double r) {
    if (x < 0 || y < 0 || x > s || y > s) return false;
    const double cx = std::clamp(x, r, s - r);
    const double cy = std::clamp(y, r, s - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The letter: top bar, bottom bar and the diagonal between them, in a box centred in the square.
bool inLetter(double x, double y, double s) {
    const double w = 0.30 * s, h = 0.34 * s, t = 0.075 * s;
    const double left = (s - w) / 2, top = (s - h) / 2;
    const double u = x - left, v = y - top;
    if (u < 0 || u > w || v < 0 || v > h) return false;
    if (v <= t || v >= h - t) return true;
    // Diagonal from the top bar's right end to the bottom bar's left end.
    const double along = w - (v - t) * (w - t) / (h - 2 * t);
    return u >= along - t && u <= along;
}

std::vector<std::uint8_t> drawBgra(int size, Rgb start, Rgb end) {
    const int n = 4;  // subsamples per axis
    std::vector<std::uint8_t> pixels(std::size_t(size) * size * 4);
    const double s = size, r = 0.3 * size;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double cover = 0, letter = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx) {
                    const double x = px + (sx + 0.5) / n, y = py + (sy + 0.5) / n;
                    if (!inRoundedSquare(x, y, s, r)) continue;
                    cover += 1;
                    if (inLetter(x, y, s)) letter += 1;
                }
            cover /= n * n;
            letter /= n * n;
            const double t = ((px + 0.5) + (py + 0.5)) / (2 * s);
            const Rgb base = mix(start, end, t);
            const double lt = cover > 0 ? letter / cover : 0;
            const Rgb c = mix(base, Rgb{255, 255, 255}, lt);
            // Bottom-up rows, as a DIB stores them.
            std::uint8_t* p = &pixels[(std::size_t(size - 1 - py) * size + px) * 4];
            p[0] = std::uint8_t(std::lround(c.b));
            p[1] = std::uint8_t(std::lround(c.g));
            p[2] = std::uint8_t(std::lround(c.r));
            p[3] = std::uint8_t(std::lround(cover * 255));
        }
    }
    return pixels;
}

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(v & 255);
    out.push_back((v >> 8) & 255);
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One icon image: BITMAPINFOHEADER (double height for the mask), BGRA rows, AND mask.
std::vector<std::uint8_t> dibImage(int size, const std::vector<std::uint8_t>& bgra) {
    std::vector<std::uint8_t> out;
    put32(out, 40);
    put32(out, size);
    put32(out, size * 2);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    const std::size_t maskRow = ((size + 31) / 32) * 4;
    put32(out, std::uint32_t(bgra.size() + maskRow * size));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    out.insert(out.end(), bgra.begin(), bgra.end());
    out.insert(out.end(), maskRow * size, 0);  // alpha decides; the mask shows everything
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon <theme-default.json> <out.ico>\n");
        return 2;
    }
    std::ifstream themeFile(argv[1]);
    const nlohmann::json theme = nlohmann::json::parse(themeFile, nullptr, false);
    if (theme.is_discarded()) {
        std::fprintf(stderr, "make_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const Rgb primary = parseHex(theme["light"]["primary"].get<std::string>());
    const Rgb chart4 = parseHex(theme["light"]["chart-4"].get<std::string>());
    const Rgb end = mix(primary, chart4, 0.45);

    constexpr std::array<int, 10> sizes{16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
    std::vector<std::vector<std::uint8_t>> images;
    for (int size : sizes) images.push_back(dibImage(size, drawBgra(size, primary, end)));

    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // icon
    put16(out, sizes.size());
    std::uint32_t offset = 6 + 16 * sizes.size();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        out.push_back(sizes[i] >= 256 ? 0 : sizes[i]);
        out.push_back(sizes[i] >= 256 ? 0 : sizes[i]);
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, images[i].size());
        put32(out, offset);
        offset += images[i].size();
    }
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());

    std::ofstream file(argv[2], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return file ? 0 : 1;
}
