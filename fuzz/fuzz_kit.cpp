// The kit's readers of magazine files on any bytes: the check of a whole magazine's archive,
// texts and contents files, PNG pictures, packed pictures, bitmap fonts. The first byte picks
// the reader.
// None may crash or read outside its input; packing any bytes must unpack to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/formats/article_text.h"
#include "kit/formats/config_writer.h"
#include "kit/formats/contents_table.h"
#include "kit/formats/pictures.h"
#include "kit/formats/png_image.h"
#include "kit/magazine/check.h"
#include "kit/magazine/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const kit::Bytes bytes(data + 1, data + size);
    const std::string text(bytes.begin(), bytes.end());
    try {
        switch (data[0] % 6) {
        case 0: {
            kit::MagazineFolder folder;
            auto cfg = kit::config_bytes(kit::Config{});
            folder.config = kit::Bytes(cfg.begin(), cfg.end());
            folder.archive = kit::ArchiveReader::in_memory(bytes);
            for (const kit::Problem& p : kit::check_magazine(folder)) (void)p.line();
            break;
        }
        case 1:
            (void)kit::article_to_text(kit::make_article(text));
            break;
        case 2:
            (void)kit::contents_table_to_text(bytes);
            (void)kit::build_contents_table(kit::parse_contents(text));
            break;
        case 3: {
            kit::Image image = kit::decode_png(bytes, "fuzz.png");
            kit::ColourReport report;
            if (image.width == 320 && image.height == 200) (void)kit::title_to_entry(image, report);
            break;
        }
        case 4: {
            bool complete = true;
            (void)kit::unpack(bytes, &complete);
            // Decoding stops at the 64 KiB of picture memory, as the reader's does.
            if (bytes.size() <= 65536 && kit::unpack(kit::pack(bytes)) != bytes) std::abort();
            (void)kit::entry_to_title(bytes);
            break;
        }
        case 5: {
            // A font file (PSF, BDF, PCF, gzip-compressed or not, or a PNG sheet) to fnt.fnt.
            kit::BitmapFont font = kit::read_font_source(bytes, "fuzz.font");
            if (!font.has_unicode && !font.charset.empty()) kit::assign_unicode(font, "");
            (void)kit::make_magazine_font({{"fuzz.font", font}});
            break;
        }
        }
    } catch (const kit::KitError&) {
        // refused with a message: what the kit does with such input
    }
    return 0;
}
