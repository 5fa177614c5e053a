#include "tools/local-portal/PortalDocuments.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace Tessrin::Tools {
namespace {

// Text from a request may be any bytes; the page shows what is plain to read and marks the rest.
std::string PrintableAscii(const std::string& text) {
    std::string printable;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        printable += byte < 0x20 || byte > 0x7e ? '?' : c;
    }
    return printable;
}

void ThrowOnFailure(cairo_status_t status) {
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("cannot make the PDF: ") + ::cairo_status_to_string(status));
    }
}

void AppendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xff);
    }
}

std::string PngChunk(const std::string& type, const std::string& data) {
    std::string chunk;
    AppendBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    chunk += body;
    const auto crc = ::crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    AppendBigEndian(chunk, static_cast<std::uint32_t>(crc));
    return chunk;
}

std::string Deflate(const std::string& raw) {
    uLongf size = ::compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    if (::compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                    static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("cannot compress the image");
    }
    out.resize(size);
    return out;
}

}  // namespace

std::string PortalDocuments::Pdf(const std::vector<std::string>& lines) {
    // A US Letter page in points; the lines start an inch from its top-left corner.
    constexpr double kWidth = 612;
    constexpr double kHeight = 792;
    constexpr double kMargin = 72;
    constexpr double kFontSize = 18;
    constexpr double kLeading = 22;
    std::string pdf;
    const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    const std::unique_ptr<cairo_surface_t, decltype(&::cairo_surface_destroy)> surface(
        ::cairo_pdf_surface_create_for_stream(append, &pdf, kWidth, kHeight), &::cairo_surface_destroy);
    {
        const std::unique_ptr<cairo_t, decltype(&::cairo_destroy)> cr(::cairo_create(surface.get()),
                                                                      &::cairo_destroy);
        ::cairo_select_font_face(cr.get(), "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        ::cairo_set_font_size(cr.get(), kFontSize);
        ::cairo_set_source_rgb(cr.get(), 0, 0, 0);
        double baseline = kMargin + kFontSize;
        for (const auto& line : lines) {
            ::cairo_move_to(cr.get(), kMargin, baseline);
            ::cairo_show_text(cr.get(), PrintableAscii(line).c_str());
            baseline += kLeading;
        }
        ::cairo_show_page(cr.get());
        ThrowOnFailure(::cairo_status(cr.get()));
    }
    ::cairo_surface_finish(surface.get());
    ThrowOnFailure(::cairo_surface_status(surface.get()));
    return pdf;
}

std::string PortalDocuments::Converted(const std::string& source) {
    const std::string path = source.substr(0, source.find_first_of("?#"));
    return Pdf({"Tessrin local portal", "Converted document: " + path.substr(path.find_last_of('/') + 1),
                "Source: " + source});
}

std::string PortalDocuments::Png(int width, int height) {
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        for (int x = 0; x < width; ++x) {
            const bool border = x < 8 || y < 8 || x >= width - 8 || y >= height - 8;
            const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
            const auto shade = static_cast<char>(border ? (dark ? 0x20 : 0xe0) : 0x30 + (0x90 * x) / width);
            raw += border ? shade : static_cast<char>(0x1a);
            raw += shade;
            raw += border ? shade : static_cast<char>(0xc0);
        }
    }
    std::string header;
    AppendBigEndian(header, static_cast<std::uint32_t>(width));
    AppendBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no interlace

    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", Deflate(raw)) +
           PngChunk("IEND", "");
}

std::string PortalDocuments::ContentType(const std::string& extension) {
    if (extension == ".png") {
        return "image/png";
    }
    if (extension == ".txt" || extension == ".csv") {
        return "text/plain; charset=utf-8";
    }
    return "application/pdf";
}

std::string PortalDocuments::ForExtension(const std::string& extension, const std::string& name) {
    if (extension == ".png") {
        return Png(240, 160);
    }
    if (extension == ".txt" || extension == ".csv") {
        return "Tessrin local portal\n" + name + "\n";
    }
    return Pdf(
        {"Tessrin local portal", "Sample document: " + name, "Served for download by the local portal."});
}

}  // namespace Tessrin::Tools
