// Placeholder: writes an empty text-screen font until the converter lands.
#include <cstdio>
int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::FILE* f = std::fopen(argv[2], "w");
    if (!f) return 1;
    std::fputs("namespace pc { extern const unsigned char text_font_8x16[256][16]; "
               "const unsigned char text_font_8x16[256][16] = {}; }\n", f);
    return std::fclose(f) == 0 ? 0 : 1;
}
