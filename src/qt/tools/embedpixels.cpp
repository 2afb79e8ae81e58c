// Build tool: turns the icon's PNG files into plain ARGB pixel arrays in a
// C++ source file, so that the program builds its window icon from memory.
// Decoding a PNG at run time would load Qt's image plugins (and the decoder
// libraries behind them) while the first window is being built.
//   embedpixels OUTPUT.cpp FILE.png...

#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp FILE.png...\n", argv[0]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Made by embedpixels from the icon's PNG files.\n"
                      "#include \"qt/iconpixels.h\"\n\n"
                      "namespace hoardwright::qt {\n\n");
    int count = 0;
    for (int i = 2; i < argc; ++i, ++count) {
        const QImage image = QImage(QString::fromLocal8Bit(argv[i])).convertToFormat(QImage::Format_ARGB32);
        if (image.isNull() || image.width() != image.height()) {
            std::fprintf(stderr, "%s: not a square image\n", argv[i]);
            std::fclose(out);
            return 1;
        }
        std::fprintf(out, "static const std::uint32_t pixels%d[] = {", count);
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                std::fprintf(out, "%s0x%08xu,", x % 8 ? " " : "\n    ", static_cast<unsigned>(line[x]));
        }
        std::fprintf(out, "\n};\n\n");
    }
    std::fprintf(out, "const IconPixels kIconPixels[] = {\n");
    for (int i = 0; i < count; ++i) {
        const QImage image(QString::fromLocal8Bit(argv[i + 2]));
        std::fprintf(out, "    {%d, pixels%d},\n", image.width(), i);
    }
    std::fprintf(out, "};\nconst int kIconPixelsCount = %d;\n\n}  // namespace hoardwright::qt\n", count);
    return std::fclose(out) == 0 ? 0 : 1;
}
