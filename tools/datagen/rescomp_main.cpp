// rescomp PROGRAM OUT.cpp: the resource compiler's part of the build. Writes a source file that binds the
// program's bitmap resources (drawn by install_art) into it, each as the bytes of a BMP file.
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>

#include "datagen.h"
#include "install_art.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rescomp PROGRAM OUT.cpp\n");
        return 2;
    }
    try {
        const std::vector<datagen::Resource> resources = datagen::ProgramResources(argv[1]);
        std::ostringstream out;
        out << "// Written by rescomp: the bitmap resources of " << argv[1] << ".\n"
            << "#include \"shim/resource.h\"\n#include \"shim/winuser.h\"\n\nnamespace {\n";
        for (size_t i = 0; i < resources.size(); ++i) {
            out << "const unsigned char kBitmap" << i << "[] = {";
            for (size_t b = 0; b < resources[i].bmp.size(); ++b)
                out << (b % 24 == 0 ? "\n    " : "") << static_cast<int>(resources[i].bmp[b]) << ',';
            out << "\n};\n";
        }
        out << "} // namespace\n\n";
        for (size_t i = 0; i < resources.size(); ++i) {
            const datagen::Resource& r = resources[i];
            const std::string name =
                r.name.empty() ? "MAKEINTRESOURCEA(" + std::to_string(r.id) + ")" : "\"" + r.name + "\"";
            out << "SHIM_BITMAP_RESOURCE(" << name << ", kBitmap" << i << ", sizeof kBitmap" << i << ")\n";
        }
        // Written whole or not at all: a source cut short by a full disk would otherwise pass as made.
        datagen::write_text(argv[2], out.str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rescomp: %s\n", e.what());
        return 1;
    }
    return 0;
}
