#include "tools/local-portal/PortalDocuments.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace Tessrin::Tools {
namespace {

// PDF string literal: backslash and parentheses need a backslash.
std::string PdfText(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '\\' || c == '(' || c == ')') {
            escaped += '\\';
        }
        escaped += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) ? '?' : c;
    }
    return escaped;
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
    std::string content = "BT\n/F1 18 Tf\n72 760 Td\n22 TL\n";
    for (const auto& line : lines) {
        content += "(" + PdfText(line) + ") Tj T*\n";
    }
    content += "ET\n";

    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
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
