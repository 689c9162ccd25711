/*
 * Reads a whole JPEG into memory as rows of RGB bytes. DecodeJpegFile owns the open file and the
 * picture and lends both to Decode, which drives libjpeg. A libjpeg error leaves Decode by a jump
 * and comes back as false, so a partly filled picture is dropped.
 */
#include "chips/JpegImage.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

namespace kestrin {

namespace {

// libjpeg's default error handler exits the process; this one jumps back to the decoder.
struct ErrorManager {
    // Stays the first member: libjpeg keeps a pointer to it, which OnJpegError casts back to the
    // whole ErrorManager.
    jpeg_error_mgr Base{};
    std::jmp_buf Jump{};
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(manager->Jump, 1);
}

// Swallows message text that libjpeg would otherwise print to stderr.
void OnJpegMessage(j_common_ptr) {}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Kept apart from DecodeJpegFile so that no object with a destructor lives across setjmp.
bool Decode(std::FILE* file, RgbImage& image) {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.Base);
    errors.Base.error_exit = OnJpegError;
    errors.Base.output_message = OnJpegMessage;
    // Set before jpeg_create_decompress, since that call can already raise an error; the zeroed
    // cinfo can be destroyed even then.
    if (setjmp(errors.Jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    image.Width = static_cast<int>(cinfo.output_width);
    image.Height = static_cast<int>(cinfo.output_height);
    const std::size_t stride = static_cast<std::size_t>(image.Width) * 3;
    image.Rgb.resize(stride * static_cast<std::size_t>(image.Height));
    // jpeg_read_scanlines advances output_scanline, which both ends the loop and places the next
    // row.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.Rgb.data() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

std::optional<RgbImage> DecodeJpegFile(const std::string& path) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return std::nullopt;
    }
    RgbImage image;
    if (!Decode(file.get(), image)) {
        return std::nullopt;
    }
    return image;
}

} // namespace kestrin
